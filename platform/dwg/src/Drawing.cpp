/*
 * Turns a drawing file into an immutable Drawing: readDrawing gets JSON text from runReader, and
 * parseDrawing checks it and builds lookup tables over it. The block maps hold pointers into root,
 * so root must stay unchanged and live in the same Drawing for as long as they are used. Malformed
 * layers and blocks are skipped, while a wrong overall shape is an error.
 */
#include "DrawingImpl.h"

#include <algorithm>
#include <cctype>

namespace dwg {

namespace {
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}
} // namespace

base::Result<std::shared_ptr<const Drawing>> parseDrawing(const std::string& json) {
    auto d = std::make_shared<Drawing>();
    d->root = nlohmann::json::parse(json, nullptr, false);
    if (d->root.is_discarded() || !d->root.is_object())
        return base::Error{BadOutput, "the DWG helper's output is not JSON"};
    auto layers = d->root.find("layers"), blocks = d->root.find("blocks");
    if (layers == d->root.end() || blocks == d->root.end() || !layers->is_array() || !blocks->is_array())
        return base::Error{BadOutput, "the DWG helper's output lacks layers or blocks"};
    for (const auto& l : d->root["layers"]) {
        if (!l.is_object() || !l.contains("name") || !l["name"].is_string())
            continue;
        Layer layer;
        // Clamped as a double first, because converting an out-of-range double to int is
        // undefined.
        if (l.contains("colorIndex") && l["colorIndex"].is_number())
            layer.colourIndex = int(std::clamp(l["colorIndex"].get<double>(), -1000.0, 1000.0));
        if (l.contains("color") && l["color"].is_number())
            layer.trueColour = int64_t(std::clamp(l["color"].get<double>(), -1.0, 16777215.0));
        auto set = [&](const char* key) {
            auto it = l.find(key);
            return it != l.end() &&
                   ((it->is_boolean() && it->get<bool>()) || (it->is_number() && it->get<double>() != 0));
        };
        // A negative colour index also hides the layer, so -3 is hidden.
        layer.hidden = set("off") || set("frozen") || layer.colourIndex < 0;
        d->layers[l["name"].get<std::string>()] = layer;
    }
    for (const auto& b : d->root["blocks"]) {
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string())
            continue;
        // Later code indexes "entities" on const JSON without checking, which is only defined if
        // the key exists.
        if (!b.contains("entities") || !b["entities"].is_array())
            continue;
        d->blocks[b["name"].get<std::string>()] = &b;
        d->blocksUpper[upper(b["name"].get<std::string>())] = &b;
    }
    auto tile = d->root.find("tilemode");
    // A missing tilemode, or one that is not a number, selects model space.
    d->paperLayout = tile != d->root.end() && tile->is_number() && tile->get<double>() == 0;
    return std::shared_ptr<const Drawing>(d);
}

base::Result<std::shared_ptr<const Drawing>> readDrawing(const std::filesystem::path& drawing,
                                                         const ReaderOptions& options) {
    auto json = runReader(drawing, options);
    if (!json)
        return json.error();
    return parseDrawing(json.value());
}

} // namespace dwg
