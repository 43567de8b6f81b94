# JUCE 7.0.5's VST3 wrapper copies a std::vector-backed channel mapping on every process call,
# so each audio block allocates and frees on the audio thread (JUCE 7.0.6 takes a reference).
# We write a copy of that one header with the reference into the build tree and put it in front
# of JUCE's modules: the wrapper includes it by its module path in angle brackets, so the copy
# wins and nothing else changes. A JUCE that no longer has the line fails the configure step,
# so the copy is dropped as soon as it is not needed.

set(KV_JUCE_FIX_DIR "${CMAKE_BINARY_DIR}/juce-fixes")

function(kv_write_juce_vst3_common_fix)
    set(relative "juce_audio_processors/format_types/juce_VST3Common.h")
    set(original "${JUCE_MODULES_DIR}/${relative}")
    if(NOT EXISTS "${original}")
        message(FATAL_ERROR "JUCE VST3 wrapper fix: ${original} does not exist")
    endif()

    file(READ "${original}" text)
    set(copying_line "const auto mapping = map[busIndex];")
    set(referencing_line "const auto& mapping = map[busIndex];")

    string(FIND "${text}" "${copying_line}" first)
    string(FIND "${text}" "${copying_line}" last REVERSE)
    if(first EQUAL -1)
        message(FATAL_ERROR "JUCE VST3 wrapper fix: '${copying_line}' is not in ${original}; "
                            "this JUCE may not need the fix any more, check and remove it")
    endif()
    if(NOT first EQUAL last)
        message(FATAL_ERROR "JUCE VST3 wrapper fix: '${copying_line}' occurs more than once in ${original}")
    endif()

    string(REPLACE "${copying_line}" "${referencing_line}" fixed "${text}")
    # file(READ) drops carriage returns; put them back so only the one line differs.
    file(READ "${original}" bytes HEX)
    string(FIND "${bytes}" "0d0a" crlf)
    if(NOT crlf EQUAL -1)
        string(REPLACE "\n" "\r\n" fixed "${fixed}")
    endif()
    # Copying only when the content changes keeps a re-configure from rebuilding the wrapper.
    file(WRITE "${KV_JUCE_FIX_DIR}/staging/juce_VST3Common.h" "${fixed}")
    get_filename_component(folder "${KV_JUCE_FIX_DIR}/include/${relative}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${KV_JUCE_FIX_DIR}/staging/juce_VST3Common.h" "${KV_JUCE_FIX_DIR}/include/${relative}"
         ONLY_IF_DIFFERENT)
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
endfunction()

# kv_fix_juce_vst3_wrapper(<target>): <target> compiles JUCE's VST3 plug-in wrapper.
function(kv_fix_juce_vst3_wrapper target)
    kv_write_juce_vst3_common_fix()
    target_include_directories(${target} BEFORE PRIVATE "${KV_JUCE_FIX_DIR}/include")
endfunction()
