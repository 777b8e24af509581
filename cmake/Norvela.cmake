# Every layer is a static library made of all sources in its folder, so adding a
# class needs no edit here. Every tests/<layer>/tst_*.cpp becomes one Qt Test
# executable registered with CTest.

# With Ninja, automoc reruns only when a header it already knew changes, so a
# header added to a globbed folder would never be moc'ed in an existing build
# folder, nor a form added there generated for a source that includes it.
# When the source list changes, drop the stamp and the parse cache to force a
# full rerun.
function(norvela_refresh_automoc name sources)
    set(_list_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt)
    string(JOIN "\n" _content ${sources})
    if(EXISTS ${_list_file})
        file(READ ${_list_file} _old)
        if(NOT _old STREQUAL _content)
            file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp
                ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}_autogen.dir/ParseCache.txt)
        endif()
    endif()
    file(WRITE ${_list_file} "${_content}")
endfunction()

function(norvela_add_layer name dir)
    file(GLOB _sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
    add_library(${name} STATIC ${_sources})
    norvela_refresh_automoc(${name} "${_sources}")
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# norvela_add_tests(DIR <dir> LABEL <label> LIBRARIES <libs...>)
# Extra sources shared by the tests of one folder live in <dir>/support/.
function(norvela_add_tests)
    cmake_parse_arguments(ARG "" "DIR;LABEL" "LIBRARIES" ${ARGN})
    file(GLOB _tests CONFIGURE_DEPENDS ${ARG_DIR}/tst_*.cpp)
    foreach(_source ${_tests})
        get_filename_component(_name ${_source} NAME_WE)
        add_executable(${_name} ${_source})
        target_link_libraries(${_name} PRIVATE ${ARG_LIBRARIES} Qt5::Test)
        target_compile_definitions(${_name} PRIVATE
            NORVELA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
            NORVELA_BINARY_DIR="${CMAKE_BINARY_DIR}")
        add_test(NAME ${_name} COMMAND ${_name})
        # The timeout only stops a test that hangs: the longest takes about
        # a minute here, and many times that on a busy machine.
        set_tests_properties(${_name} PROPERTIES
            LABELS ${ARG_LABEL}
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
            TIMEOUT 1800)
    endforeach()
endfunction()
