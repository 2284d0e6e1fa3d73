// Fuzz target: the body catalogue loader. Whatever the text, the loader either refuses it
// with plain lines that name the file, or gives pages that the shop can show: the starting
// body on some page, names that the store's list of owned bodies can hold, a model for every
// body, colours within range.
#include <set>

#include "fuzz_target.h"
#include "game/data/body.h"
#include "game/scene/body_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Project::Data;
    const BodyLoadResult result =
        Project::SceneData::LoadBodies(std::string(Fuzz::Text(data, size)), "bodies.json");
    Fuzz::Check(result.bodies.has_value() == result.error.empty(), "a catalogue or an error");
    if (!result.bodies) {
        Fuzz::Check(Fuzz::IsPlainMessage(result.error, 400), "plain, short lines", result.error);
        for (std::size_t at = 0; at != std::string::npos; at = result.error.find('\n', at)) {
            if (at > 0) ++at;
            Fuzz::Check(result.error.compare(at, 13, "bodies.json: ") == 0,
                        "every line names the file", result.error);
        }
        return 0;
    }
    bool starting = false;
    Fuzz::Check(!result.bodies->groups.empty(), "a page at least");
    for (const BodyGroup& page : result.bodies->groups) {
        Fuzz::Check(page.Price() >= 0, "a price of 0 or more");
        std::set<std::string> names;
        for (const BodyAble& body : page.body) {
            Fuzz::Check(!body.bodyname.empty() && body.bodyname.find(',') == std::string::npos,
                        "a name the owned list can hold", body.bodyname);
            Fuzz::Check(names.insert(body.bodyname).second, "names are unique on a page");
            Fuzz::Check(body.body != nullptr, "every body has its model");
            for (float c : {body.color.r, body.color.g, body.color.b, body.color.a})
                Fuzz::Check(c >= 0 && c <= 1, "colours from 0 to 1");
            Fuzz::Check(page.GetBody(body.bodyname).body == &body, "the lookup finds the body");
            starting = starting || body.bodyname == kStartingBody;
        }
    }
    Fuzz::Check(starting, "the starting body is on a page");
    return 0;
}
