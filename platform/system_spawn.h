// The C library's <spawn.h>, which this folder's own spawn.h hides from
// every file built with this folder on its include path. Include it as
// <system_spawn.h>, so the search goes on past this folder.
#pragma once

#include_next <spawn.h>
