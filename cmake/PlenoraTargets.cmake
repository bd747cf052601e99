# Target helpers shared by every folder of the tree.
#
# plenora_add_library(<name> SOURCES <files...> [PUBLIC_DEPS <targets...>] [PRIVATE_DEPS <targets...>])
#   One static library per folder. Include paths are rooted at src/ and platform/, so a header is
#   always included as "events/rational.h" or "filesystem/filehandle.h".
#
# plenora_add_test(<folder.topic> SOURCES <files...> [DEPS <targets...>] [QT | QAPP] [ENVIRONMENT <k=v...>])
#   One test executable registered with CTest under the dotted name. It links GoogleTest's main,
#   or with QAPP a GoogleTest main that first creates a QApplication (timers, widgets, painting),
#   or with QT nothing (QtTest tests bring their own main). With PLENORA_TSAN the engine and audio
#   tests and the instrument view's thread test are labelled "tsan" and built by the target
#   tsan-tests.
#
# plenora_add_folders(<folders...>)
#   Adds each listed sub-folder. Every listed folder must exist with a CMakeLists.txt: a folder
#   that is listed but missing stops the configuration instead of being skipped.
#
# plenora_check_folders(<roots...>)
#   Stops the configuration when a folder below one of the roots has a CMakeLists.txt that no
#   plenora_add_folders() call listed (a new folder left out of its parent's list).

# plenora_web_engine_tests(<tests...>)
#   Tests whose processes run the web engine. Under PLENORA_SANITIZE they alone get the two
#   settings that faults inside the engine need, so that every other test keeps the checks:
#   AddressSanitizer's new/delete size check is off (the engine's own WebContentsAdapter
#   destructor frees an object with another size than its type's, see
#   scripts/sanitize-asan.supp), and the libraries they load stay loaded until exit
#   (plenora_keep_libraries_loaded).
#
# plenora_keep_libraries_loaded(<tests...>)
#   Under PLENORA_SANITIZE, the tests' processes preload sanitize_keep_loaded
#   (scripts/sanitize-keep-loaded.cpp), which makes dlclose() a no-op: the OpenGL driver that the
#   web engine and an X server's windows load is closed before the leak check, which would then
#   report the driver's allocations as leaks of an unknown module. For those tests only.

function(plenora_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "plenora_add_library(${name}): SOURCES is empty")
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC
        ${PROJECT_SOURCE_DIR}/src
        ${PROJECT_SOURCE_DIR}/src/interfaces
        ${PROJECT_SOURCE_DIR}/platform)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    target_compile_options(${name} PRIVATE ${PLENORA_WARNINGS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

function(plenora_add_folders)
    foreach(dir ${ARGN})
        if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt is missing")
        endif()
        add_subdirectory(${dir})
        set_property(GLOBAL APPEND PROPERTY PLENORA_ADDED_FOLDERS ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    endforeach()
endfunction()

function(plenora_check_folders)
    get_property(added GLOBAL PROPERTY PLENORA_ADDED_FOLDERS)
    foreach(root ${ARGN})
        file(GLOB_RECURSE lists ${PROJECT_SOURCE_DIR}/${root}/*/CMakeLists.txt)
        foreach(list ${lists})
            get_filename_component(dir ${list} DIRECTORY)
            if(NOT dir IN_LIST added)
                message(FATAL_ERROR "${dir} has a CMakeLists.txt but no folder list names it")
            endif()
        endforeach()
    endforeach()
endfunction()

function(plenora_add_test name)
    cmake_parse_arguments(ARG "QT;QAPP" "" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
    string(REPLACE "." "_" exe "test_${name}")
    add_executable(${exe} ${ARG_SOURCES})
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options(${exe} PRIVATE ${PLENORA_WARNINGS})
    if(ARG_QT)
        target_link_libraries(${exe} PRIVATE ${ARG_DEPS} Qt6::Test)
    elseif(ARG_QAPP)
        target_link_libraries(${exe} PRIVATE ${ARG_DEPS} gtest_qapp_main)
    else()
        target_link_libraries(${exe} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
    endif()
    add_test(NAME ${name} COMMAND ${exe})
    set(env "QT_QPA_PLATFORM=offscreen"
            "PLENORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
            "PLENORA_CORPUS_DIR=${PLENORA_CORPUS_DIR}"
            ${ARG_ENVIRONMENT})
    # Instrumented builds run several times slower (the corpus walk takes over 300 s under
    # AddressSanitizer on a busy machine): their tests get three times as long.
    set(timeout 300)
    if(PLENORA_SANITIZE OR PLENORA_TSAN OR PLENORA_FUZZ)
        set(timeout 900)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${timeout})
    # Under ThreadSanitizer the engine and audio tests and the instrument view's thread test carry
    # the label "tsan" and their suppressions (the test folder's tsan.supp, else
    # scripts/sanitize-tsan.supp); a reported race fails the test through the sanitizer's exit code.
    if(PLENORA_TSAN AND name MATCHES "^(platform\\.soundengine|platform\\.effects|audio\\.|widgets\\.keyboardthreads$)")
        set(suppressions ${PROJECT_SOURCE_DIR}/scripts/sanitize-tsan.supp)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tsan.supp)
            set(suppressions ${CMAKE_CURRENT_SOURCE_DIR}/tsan.supp)
        endif()
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
            "TSAN_OPTIONS=suppressions=${suppressions}")
        set_property(TEST ${name} PROPERTY LABELS tsan)
        if(NOT TARGET tsan-tests)
            add_custom_target(tsan-tests)
        endif()
        add_dependencies(tsan-tests ${exe})
    endif()
endfunction()

function(plenora_keep_libraries_loaded)
    if(NOT PLENORA_SANITIZE)
        return()
    endif()
    # The sanitizer runtime is then no longer the first library, which is intended.
    set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT_MODIFICATION
        "LD_PRELOAD=path_list_prepend:$<TARGET_FILE:sanitize_keep_loaded>"
        "ASAN_OPTIONS=string_append::verify_asan_link_order=0")
endfunction()

function(plenora_web_engine_tests)
    if(NOT PLENORA_SANITIZE)
        return()
    endif()
    set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT_MODIFICATION
        "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")
    plenora_keep_libraries_loaded(${ARGN})
endfunction()
