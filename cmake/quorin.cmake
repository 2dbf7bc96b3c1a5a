# Helpers shared by every folder of the tree.

# The suite's name as a package, and where its shared files and its
# documentation go (the sample host and the nightly examples stay out of
# share/doc, which minimal systems leave out).
set(QUORIN_PACKAGE_NAME quorin-host-tools)
set(QUORIN_DATA_DIR ${CMAKE_INSTALL_DATAROOTDIR}/${QUORIN_PACKAGE_NAME})
set(QUORIN_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QUORIN_PACKAGE_NAME})

# The test programs that run threads or race other processes for a file: the
# parallel scans, the writers and read leases, files held open by another
# node, and the runs beside busy nodes. Their tests carry the label
# "threads"; scripts/test runs them once more in a ThreadSanitizer build
# (-DQUORIN_TSAN=ON, ctest -L threads).
string(JOIN "|" QUORIN_THREAD_TESTS
  _parallel_ _nodes_
  ^library_frame_test$ ^platform_files_test$ ^platform_writers_test$
  ^pruner_mossgard_faults_test$ ^statistics_tally_chunks_test$ ^parallel_scan_fuzz_replay$)

# quorin_thread_label(VARIABLE name): sets VARIABLE to the test properties
# "LABELS threads" for a test program named in QUORIN_THREAD_TESTS, to
# nothing otherwise.
function(quorin_thread_label variable name)
  set(properties "")
  if(name MATCHES "${QUORIN_THREAD_TESTS}")
    set(properties LABELS threads)
  endif()
  set(${variable} "${properties}" PARENT_SCOPE)
endfunction()

# quorin_test(NAME name SOURCES a_test.cc ... LIBS lib ...)
# One GoogleTest executable beside the code it tests, registered with CTest.
function(quorin_test)
  if(NOT QUORIN_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  quorin_thread_label(thread_properties ${T_NAME})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    QUORIN_BINARY_DIR="${CMAKE_BINARY_DIR}"
    QUORIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QUORIN_BINARY_DIR=${CMAKE_BINARY_DIR}" ${thread_properties})
endfunction()

# quorin_program(NAME keldrova SOURCES ... LIBS ...)
# A program of the suite, installed under bin/ with its lower-case name.
function(quorin_program)
  cmake_parse_arguments(P "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${P_NAME} ${P_SOURCES})
  target_link_libraries(${P_NAME} PRIVATE ${P_LIBS})
  install(TARGETS ${P_NAME} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# quorin_outside(TARGET target OUTPUT_NAME GOLMIRA2.COM SOURCES ... LIBS ...)
# A stand-in for one of the host's outside programs, installed under
# libexec/quorin/ with the exact name the programs look for.
function(quorin_outside)
  cmake_parse_arguments(O "" "TARGET;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${O_TARGET} ${O_SOURCES})
  target_link_libraries(${O_TARGET} PRIVATE ${O_LIBS})
  set_target_properties(${O_TARGET} PROPERTIES OUTPUT_NAME ${O_OUTPUT_NAME})
  install(TARGETS ${O_TARGET} RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quorin)
endfunction()

# End-to-end tests run the installed programs: a CTest fixture installs the
# whole tree into build/stage before any of them starts.
if(QUORIN_TESTS AND NOT TARGET quorin_stage_marker)
  add_custom_target(quorin_stage_marker)
  add_test(NAME install_stage
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${CMAKE_BINARY_DIR}/stage)
  set_tests_properties(install_stage PROPERTIES FIXTURES_SETUP stage)
endif()

# quorin_e2e_test(NAME name SOURCES ... LIBS ...)
# A GoogleTest executable that drives installed programs; QUORIN_STAGE names
# the install prefix (bin/ and libexec/quorin/ below it).
function(quorin_e2e_test)
  if(NOT QUORIN_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  quorin_thread_label(thread_properties ${T_NAME})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} quorin_testsupport GTest::gtest GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    QUORIN_STAGE="${CMAKE_BINARY_DIR}/stage"
    QUORIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES FIXTURES_REQUIRED stage ${thread_properties})
endfunction()

# quorin_install_gzipped(TARGET target DESTINATION dir FILES a b ...)
# Installs the files compressed the way Debian wants manual pages and
# changelogs: gzip -9n (no name, no time stamp, so the bytes are
# reproducible), made at build time by the target.
function(quorin_install_gzipped)
  cmake_parse_arguments(G "" "TARGET;DESTINATION" "FILES" ${ARGN})
  set(outputs)
  foreach(file ${G_FILES})
    get_filename_component(file ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/gzipped/${name}.gz)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/gzipped
      COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${file} ${output}
      DEPENDS ${file}
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(${G_TARGET} ALL DEPENDS ${outputs})
  install(FILES ${outputs} DESTINATION ${G_DESTINATION})
endfunction()
