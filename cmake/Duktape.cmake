# The Duktape 2.7 library, built with the program from Debian's source with
# the execution-time check switched on (tools/duktape-source.sh). The
# prepared source lives in a cache folder outside the build folder, so that
# new build folders and other checkouts reuse it; it is fetched only when the
# folder has none.
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(_norvela_cache "$ENV{XDG_CACHE_HOME}/norvela")
elseif(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
    set(_norvela_cache "$ENV{HOME}/.cache/norvela")
else()
    set(_norvela_cache "${CMAKE_BINARY_DIR}/deps")
endif()
set(NORVELA_DUKTAPE_DIR "" CACHE PATH
    "Folder of the prepared Duktape source (fetched there when missing); empty for the user's cache")
if(NORVELA_DUKTAPE_DIR)
    set(_norvela_duktape_dir "${NORVELA_DUKTAPE_DIR}")
else()
    # The name changes with what tools/duktape-source.sh prepares.
    set(_norvela_duktape_dir "${_norvela_cache}/duktape-2.7.0-exec-timeout-5")
endif()

if(NOT EXISTS "${_norvela_duktape_dir}/duktape.c")
    message(STATUS "Fetching Debian's Duktape source into ${_norvela_duktape_dir}")
    execute_process(
        COMMAND bash "${CMAKE_SOURCE_DIR}/tools/duktape-source.sh" "${_norvela_duktape_dir}"
        RESULT_VARIABLE _norvela_duktape_result)
    if(NOT _norvela_duktape_result EQUAL 0 OR NOT EXISTS "${_norvela_duktape_dir}/duktape.c")
        message(FATAL_ERROR "Could not prepare the Duktape source in ${_norvela_duktape_dir}")
    endif()
endif()

enable_language(C)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()
add_library(norvela_duktape STATIC "${_norvela_duktape_dir}/duktape.c")
target_include_directories(norvela_duktape SYSTEM PUBLIC "${_norvela_duktape_dir}")
# Third-party code: its warnings are not ours to fix. Optimised for speed
# also in debug builds: print scripts spend their time in it.
target_compile_options(norvela_duktape PRIVATE -w -O3)
# Duktape does pointer arithmetic on null pointers that the undefined-
# behaviour sanitizer reports (adding 0 to a null base); the library's own
# behaviour is not what the sanitized builds look for. The address
# sanitizer still covers it.
if(NORVELA_SANITIZE MATCHES "undefined")
    target_compile_options(norvela_duktape PRIVATE -fno-sanitize=undefined)
endif()
set_target_properties(norvela_duktape PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
target_link_libraries(norvela_duktape PUBLIC m)
