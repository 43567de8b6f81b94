# Small helpers shared by every folder's CMakeLists.txt.

set(KV_WARNING_FLAGS -Wall -Wextra)
# A new warning in our own code stops the build; JUCE's module sources never get these flags.
if(KV_WARNINGS_AS_ERRORS)
    list(APPEND KV_WARNING_FLAGS -Werror)
endif()

# Warnings for our own sources only: the plug-in target also compiles JUCE's module sources.
function(kv_own_sources target)
    target_sources(${target} PRIVATE ${ARGN})
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${KV_WARNING_FLAGS}")
endfunction()

function(kv_warnings target)
    target_compile_options(${target} PRIVATE ${KV_WARNING_FLAGS})
endfunction()

# -isystem wins over -I for the same folder, so JUCE's headers stop warning in our code.
function(kv_treat_juce_as_system target)
    get_target_property(core_includes juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
    target_include_directories(${target} SYSTEM PUBLIC ${core_includes})
endfunction()

macro(kv_apply_sanitizers)
    if(KV_SANITIZE)
        add_compile_options(-fsanitize=${KV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
        add_link_options(-fsanitize=${KV_SANITIZE})
    endif()
endmacro()

# JUCE's module sources are a few huge translation units that take several times longer to
# compile instrumented. Our code stays instrumented and still catches its own bad accesses into
# memory JUCE hands out; ThreadSanitizer needs every access instrumented, so it keeps them.
macro(kv_leave_juce_modules_uninstrumented)
    if(KV_SANITIZE AND NOT KV_SANITIZE_JUCE)
        kv_set_juce_module_source_properties(COMPILE_OPTIONS "-fno-sanitize=all")
    endif()
endmacro()

# Properties for JUCE's module sources as the top-level targets compile them.
function(kv_set_juce_module_source_properties)
    file(GLOB sources "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*.mm")
    set_source_files_properties(${sources} DIRECTORY "${PROJECT_SOURCE_DIR}" PROPERTIES ${ARGN})
endfunction()

# A test or tool that links the plug-in's shared code: it must see exactly the plug-in's
# include folders and definitions, and must not compile JUCE's modules a second time.
function(kv_link_plugin_code target)
    target_link_libraries(${target} PRIVATE KestrineVesk)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:KestrineVesk,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:KestrineVesk,COMPILE_DEFINITIONS>)
    kv_treat_juce_as_system(${target})
    kv_warnings(${target})
endfunction()

# For a program of several sources that all include JUCE: JUCE's headers are parsed once for the
# program instead of once per source, which takes about a third off a cold build's compiles.
function(kv_precompile_juce_headers target)
    target_precompile_headers(${target} PRIVATE
        <juce_audio_processors/juce_audio_processors.h>
        <juce_gui_basics/juce_gui_basics.h>
        ${ARGN})
    # Without a timestamp in it, a header that ccache restores is still accepted by clang.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
endfunction()

function(kv_precompile_test_headers target)
    kv_precompile_juce_headers(${target} <gtest/gtest.h>)
endfunction()
