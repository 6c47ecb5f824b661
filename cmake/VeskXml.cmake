# Outside XML is parsed by pugixml (Debian's libpugixml-dev) into JUCE's element tree.
find_package(pugixml CONFIG REQUIRED)
target_link_libraries(vesk_engine PUBLIC pugixml::pugixml)
