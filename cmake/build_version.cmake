# Writes OUTPUT, the header that names the suite's VERSION and the git commit
# of SOURCE_DIR when the source is a git checkout of its own (a tarball has
# none; one unpacked inside another checkout must not take that one's
# commit). Run at every build; the file changes only when its text does, so
# only a new commit rebuilds what includes it.
set(commit "")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
  execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE top RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
    if(top STREQUAL source)
      execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
        OUTPUT_VARIABLE commit RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT status EQUAL 0)
        set(commit "")
      endif()
    endif()
  endif()
endif()
set(text "// Written by cmake/build_version.cmake at build time.
#pragma once
namespace quorin {
inline constexpr char kBuildVersion[] = \"${VERSION}\";
inline constexpr char kBuildCommit[] = \"${commit}\";
}  // namespace quorin
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
