# JUCE compiled once, as a static library that every target of the host links.
add_library(vesk_juce STATIC)
target_link_libraries(vesk_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_audio_processors juce::juce_audio_utils
  PUBLIC
    PkgConfig::VESK_CODECS juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions(vesk_juce PUBLIC
  JUCE_STANDALONE_APPLICATION=1
  JUCE_PLUGINHOST_VST3=1
  JUCE_PLUGINHOST_AU=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_ALSA=1
  JUCE_JACK=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_APPLICATION_NAME_STRING="VESK HOST"
  JUCE_APPLICATION_VERSION_STRING="0.4.1")
target_compile_definitions(vesk_juce INTERFACE
  $<TARGET_PROPERTY:vesk_juce,COMPILE_DEFINITIONS>)
target_include_directories(vesk_juce INTERFACE
  $<TARGET_PROPERTY:vesk_juce,INCLUDE_DIRECTORIES>)
# JUCE's own headers flood the warnings; keep them quiet as system headers.
get_target_property(_juce_inc juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(vesk_juce SYSTEM INTERFACE ${_juce_inc})
