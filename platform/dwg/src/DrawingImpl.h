// The parsed helper output behind dwg::Drawing.
#pragma once
#include "dwg/DwgReader.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace dwg {

struct Layer {
    int colourIndex = 7;
    int64_t trueColour = -1;
    bool hidden = false; // off or frozen
};

class Drawing {
public:
    nlohmann::json root;
    std::map<std::string, Layer> layers;
    std::map<std::string, const nlohmann::json*> blocks;      // by name, as stored
    std::map<std::string, const nlohmann::json*> blocksUpper; // by upper-case name
    bool paperLayout = false;
};

} // namespace dwg
