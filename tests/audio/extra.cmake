# The audio tests drive the OpenAL back end. OpenAL Soft reads its output settings once per
# process, so the wave-file runs happen in a small probe program started once per case.
target_link_libraries(test_audio PRIVATE dw_audio)
add_executable(audio_wave_probe ${CMAKE_SOURCE_DIR}/tests/audio/probe/AudioWaveProbe.cpp)
target_link_libraries(audio_wave_probe PRIVATE dw_audio dw_content)
add_dependencies(test_audio audio_wave_probe)
target_compile_definitions(test_audio PRIVATE DW_AUDIO_PROBE="$<TARGET_FILE:audio_wave_probe>")
