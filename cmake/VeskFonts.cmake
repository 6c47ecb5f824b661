# The two typefaces of the look, linked into the program as binary data
# (BinaryData::SairaCondensedSemiBold_ttf, BinaryData::SyncopateBold_ttf).
juce_add_binary_data(vesk_fonts
  NAMESPACE BinaryData
  HEADER_NAME BinaryData.h
  SOURCES
    "${CMAKE_SOURCE_DIR}/resources/fonts/SairaCondensedSemiBold.ttf"
    "${CMAKE_SOURCE_DIR}/resources/fonts/SyncopateBold.ttf")
set_target_properties(vesk_fonts PROPERTIES POSITION_INDEPENDENT_CODE ON)
