// Body page lookup and the loader of assets/bodies.json.
#include "game/data/body.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <limits>
#include <map>

#include "engine/media.h"
#include "game/data/json_fields.h"

namespace Project::Data {

// Scans past a first match, because only a second one can turn Found into Ambiguous. On a page
// with the names a, b, a, asking for "a" stops at the third entry with Ambiguous and a null body,
// while "b" runs to the end and gives Found. The pointer handed out aims into this page's `body`
// vector, so it must not be kept across a change to that vector.
BodyLookup BodyGroup::GetBody(std::string_view bodyname) const {
    BodyLookup result;
    for (const BodyAble& entry : body) {
        if (entry.bodyname != bodyname) continue;
        if (result.body) return {BodyLookup::Status::Ambiguous, nullptr};
        result = {BodyLookup::Status::Found, &entry};
    }
    return result;
}

namespace {

// These lists decide what Unknown accepts and also supply the field names in its message. A field
// that gets read further down must be listed here too, or each file that uses it is refused.
constexpr const char* kPageFields[] = {"groupname", "price", "body"};
constexpr const char* kBodyFields[] = {"bodyname", "image", "body", "color", "look"};
constexpr const char* kModelFields[] = {"shape", "size", "color"};

struct ShapeName {
    const char* name;
    Engine::MeshShape shape;
};
// Names are matched exactly, so "box" is refused. ReadShape spells the choices out in its fault
// text, so a new row needs a change there as well.
constexpr ShapeName kShapes[] = {
    {"Box", Engine::MeshShape::Box},
    {"Sphere", Engine::MeshShape::Sphere},
    {"Capsule", Engine::MeshShape::Capsule},
    {"Cylinder", Engine::MeshShape::Cylinder},
};

template <std::size_t N>
std::string Join(const char* const (&names)[N]) {
    std::string joined;
    for (const char* name : names)
        joined += (joined.empty() ? "" : ", ") + std::string(name);
    return joined;
}

// Fault texts are "must be ..." phrases; an empty fault means the value was taken.
std::string ReadString(const Json& value, std::string& out) {
    if (!value.is_string()) return std::string("must be a string, got ") + value.type_name();
    out = value.get<std::string>();
    return {};
}

// The order of the checks matters. A parsed integer is held as unsigned unless it is negative, so
// -1 is caught by the second check before the unsigned comparison could see it as a huge number.
// 2147483647 is taken and 2147483648 refused; 40.0 is a floating-point value in JSON and fails the
// first check.
std::string ReadPrice(const Json& value, int32_t& out) {
    if (!value.is_number_integer()) return "must be an integer, got " + Shown(value);
    if (!value.is_number_unsigned() && value.get<int64_t>() < 0)
        return "must be at least 0, got " + Shown(value);
    if (value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return "must be a 32-bit integer, got " + Shown(value);
    out = static_cast<int32_t>(value.get<int64_t>());
    return {};
}

std::string ReadShape(const Json& value, Engine::MeshShape& out) {
    const std::string fault = "must be one of Box, Sphere, Capsule, Cylinder, got " + Shown(value);
    if (!value.is_string()) return fault;
    for (const ShapeName& s : kShapes) {
        if (value.get<std::string>() == s.name) {
            out = s.shape;
            return {};
        }
    }
    return fault;
}

// `count` numbers, each within [min, max] (or above min when `aboveMin`), as floats.
std::string ReadNumbers(const Json& value, std::size_t count, float min, float max, bool aboveMin,
                        const std::string& what, float* out) {
    const std::string fault = "must be " + what + ", got " + Shown(value);
    if (!value.is_array() || value.size() != count) return fault;
    for (std::size_t i = 0; i < count; ++i) {
        const Json& item = value[i];
        if (!item.is_number()) return fault;
        const double v = item.get<double>();
        // Both comparisons are negated so that a NaN, for which each comparison is false, would
        // count as too low.
        const bool low = aboveMin ? !(v > min) : !(v >= min);
        if (low || v > max) return fault;
        out[i] = static_cast<float>(v);
        // A tiny double can pass the check above and still become zero when narrowed: 1e-60 is
        // above 0, but as a float it is 0.
        if (aboveMin && !(out[i] > min)) return fault;  // too small for a float
    }
    return {};
}

// `out` is written only when all four numbers were taken; after a fault it keeps its earlier
// value. Both 0 and 1 are accepted.
std::string ReadColor(const Json& value, Engine::Color& out) {
    float c[4];
    std::string fault = ReadNumbers(value, 4, 0, 1, false,
                                    "an array of 4 numbers from 0 to 1 "
                                    "(red, green, blue, alpha)",
                                    c);
    if (fault.empty()) out = Engine::Color{c[0], c[1], c[2], c[3]};
    return fault;
}

std::string ReadSize(const Json& value, Engine::Vec3& out) {
    float s[3];
    // FLT_MAX sets no design limit on the size; it keeps the narrowing to float within range. Zero
    // is refused because `aboveMin` is true.
    std::string fault = ReadNumbers(value, 3, 0, FLT_MAX, true,
                                    "an array of 3 numbers above 0 (x along, y across, z up)", s);
    if (fault.empty()) out = Engine::Vec3(s[0], s[1], s[2]);
    return fault;
}

// Reads the pages one by one and collects every fault as one line.
class PageReader {
  public:
    PageReader(const std::string& fileName, const BodyModelMaker& makeModel)
        : fileName_(fileName), makeModel_(makeModel) {}

    // Reading goes on after a fault so that one load can report many of them. A page with faults
    // is still appended, which does no harm because LoadBodyGroups drops the whole catalogue once
    // a fault exists. The position fields are reset first, or a fault of this page would carry the
    // previous page's title.
    void ReadPage(const Json& page) {
        ++pageNumber_;
        pageName_.reset();
        bodyNumber_ = 0;
        if (!page.is_object()) {
            Fault(std::string("must be an object, got ") + page.type_name());
            return;
        }
        std::string title;
        // The title is read before the other fields so that their faults can name the page by it.
        if (const Json* name = Field(page, "groupname")) {
            if (std::string fault = ReadString(*name, title); !fault.empty()) {
                Fault("\"groupname\" " + fault);
            } else {
                pageName_ = title;
            }
        }
        Unknown(page, kPageFields, "");
        int32_t price = 0;
        if (const Json* value = Field(page, "price")) {
            if (std::string fault = ReadPrice(*value, price); !fault.empty())
                Fault("\"price\" " + fault);
        }
        std::vector<BodyAble> bodies;
        if (const Json* list = Field(page, "body")) {
            if (!list->is_array()) {
                Fault(std::string("\"body\" must be an array, got ") + list->type_name());
            } else {
                bodies = ReadBodies(*list);
            }
        }
        // Moving the vector of bodies leaves their model pointers valid, since the models live on
        // the heap and not inside the bodies.
        catalogue_.groups.emplace_back(std::move(title), price, std::move(bodies));
    }

    const std::vector<std::string>& Faults() const { return faults_; }
    BodyCatalogue Take() { return std::move(catalogue_); }

  private:
    // Only accepted bodies enter the duplicate check, so a body refused for another fault neither
    // causes nor receives a duplicate line. If bodies 1 and 3 are both "a", the emplace for body 3
    // fails and `first->second` is 1, which gives: duplicate bodyname "a" (also body 1).
    std::vector<BodyAble> ReadBodies(const Json& list) {
        std::vector<BodyAble> bodies;
        std::map<std::string, std::size_t> firstOfName;
        for (const Json& entry : list) {
            ++bodyNumber_;
            bodyName_.reset();
            if (std::optional<BodyAble> body = ReadBody(entry)) {
                const auto [first, inserted] = firstOfName.emplace(body->bodyname, bodyNumber_);
                if (!inserted) {
                    Fault("duplicate bodyname " + Quoted(body->bodyname) + " (also body " +
                          std::to_string(first->second) + ")");
                }
                bodies.push_back(std::move(*body));
            }
        }
        // Zero means that no body is being read, so a fault raised from here on names just the
        // page.
        bodyNumber_ = 0;
        bodyName_.reset();
        return bodies;
    }

    // The body, or nothing when a fault of its own was reported.
    std::optional<BodyAble> ReadBody(const Json& entry) {
        if (!entry.is_object()) {
            Fault(std::string("must be an object, got ") + entry.type_name());
            return std::nullopt;
        }
        // The helpers below report straight into `faults_`, so a grown count is how this method
        // learns that one of them refused something.
        const std::size_t faultsBefore = faults_.size();
        BodyAble body;
        // The name comes first: once `bodyName_` is set, the later faults of this body are
        // labelled with it.
        if (const Json* name = Field(entry, "bodyname")) ReadName(*name, body.bodyname);
        Unknown(entry, kBodyFields, "");
        if (const Json* image = Field(entry, "image")) {
            if (std::string fault = ReadString(*image, body.image); !fault.empty())
                Fault("\"image\" " + fault);
        }
        if (const auto look = entry.find("look"); look != entry.end()) {  // optional
            // The look is passed on as JSON text because that is what ReadBodyLook takes. Its
            // fault texts already name the "look" field, so they need no label here.
            for (const std::string& fault : ReadBodyLook(look->dump(), body.look))
                Fault(fault);
        }
        bool model = false;
        if (const Json* value = Field(entry, "body")) model = ReadModel(*value, body);
        if (const Json* color = Field(entry, "color")) {
            if (std::string fault = ReadColor(*color, body.color); !fault.empty())
                Fault("\"color\" " + fault);
        }
        // The maker runs only for a body that had no fault, so it never sees half-read values. At
        // that point `body.body` is still null, and the maker must not rely on it.
        if (faults_.size() != faultsBefore || !model) return std::nullopt;
        // `models` may reallocate as it grows, but that moves only the unique_ptrs. The address
        // taken on the next line stays the same.
        catalogue_.models.push_back(std::make_unique<const Engine::Template>(makeModel_(body)));
        body.body = catalogue_.models.back().get();
        return body;
    }

    // Reports at most one fault, because each check runs only when the earlier ones passed.
    // `bodyName_` is set only for an accepted name, so a refused one does not appear in the labels
    // of later faults.
    void ReadName(const Json& value, std::string& out) {
        std::string fault = ReadString(value, out);
        if (fault.empty() && out.empty()) fault = "must not be empty";
        if (fault.empty() && out.find(',') != std::string::npos) {
            fault = "must not contain \",\" (the list of owned bodies is separated by it), got " +
                    Quoted(out);
        }
        if (!fault.empty()) {
            Fault("\"bodyname\" " + fault);
            return;
        }
        bodyName_ = out;
    }

    // The model's shape, size and colour, kept in `body`; false after reporting a fault.
    bool ReadModel(const Json& value, BodyAble& body) {
        if (!value.is_object()) {
            Fault(std::string("\"body\" must be an object (shape, size, color), got ") +
                  value.type_name());
            return false;
        }
        const std::size_t faultsBefore = faults_.size();
        Unknown(value, kModelFields, " in \"body\"");
        // Values are read into locals and copied to `body` only when the whole model was taken.
        // These initial values never reach a body, since a missing field is itself a fault.
        Engine::MeshShape shape = Engine::MeshShape::Box;
        Engine::Vec3 size(1);
        Engine::Color color;
        if (const Json* v = Field(value, "shape", " in \"body\"")) {
            if (std::string fault = ReadShape(*v, shape); !fault.empty())
                Fault("\"body\".\"shape\" " + fault);
        }
        if (const Json* v = Field(value, "size", " in \"body\"")) {
            if (std::string fault = ReadSize(*v, size); !fault.empty())
                Fault("\"body\".\"size\" " + fault);
        }
        if (const Json* v = Field(value, "color", " in \"body\"")) {
            if (std::string fault = ReadColor(*v, color); !fault.empty())
                Fault("\"body\".\"color\" " + fault);
        }
        if (faults_.size() != faultsBefore) return false;
        body.shape = shape;
        body.size = size;
        body.modelColor = color;
        return true;
    }

    // The field, or null after reporting that it is missing.
    const Json* Field(const Json& object, const char* name, const char* where = "") {
        const auto it = object.find(name);
        if (it != object.end()) return &*it;
        Fault(Quoted(name) + " is missing" + where);
        return nullptr;
    }

    // Reports every field of `object` that is not among `known`.
    template <std::size_t N>
    void Unknown(const Json& object, const char* const (&known)[N], const char* where) {
        for (const auto& [name, value] : object.items()) {
            if (std::find(std::begin(known), std::end(known), name) != std::end(known)) continue;
            Fault("unknown field " + Quoted(name) + where + " (fields are " + Join(known) + ")");
        }
    }

    // Builds the label from the current position, for example: bodies.json: page 2 ("Classic"),
    // body 3 ("body7"): with each name left out until it has been read.
    std::string Prefix() const {
        std::string prefix = fileName_ + ": page " + std::to_string(pageNumber_);
        if (pageName_) prefix += " (" + Quoted(*pageName_) + ")";
        if (bodyNumber_ > 0) {
            prefix += ", body " + std::to_string(bodyNumber_);
            if (bodyName_) prefix += " (" + Quoted(*bodyName_) + ")";
        }
        return prefix + ": ";
    }

    void Fault(const std::string& text) { faults_.push_back(Prefix() + text); }

    // Both references must outlive the reader; it keeps no copies.
    const std::string& fileName_;
    const BodyModelMaker& makeModel_;
    std::size_t pageNumber_ = 0;
    std::optional<std::string> pageName_;
    std::size_t bodyNumber_ = 0;
    std::optional<std::string> bodyName_;
    std::vector<std::string> faults_;
    BodyCatalogue catalogue_;
};

// Called only after a load without faults, when names are unique within their page, so an
// Ambiguous answer cannot hide the starting body here.
bool HoldsStartingBody(const BodyCatalogue& catalogue) {
    for (const BodyGroup& group : catalogue.groups) {
        if (group.GetBody(kStartingBody).found()) return true;
    }
    return false;
}

}  // namespace

BodyLoadResult LoadBodyGroups(const std::string& text, const std::string& fileName,
                              const BodyModelMaker& makeModel) {
    Json list;
    const std::string fault = ReadTopList(text, "groups", "the shop needs at least one page", list);
    if (!fault.empty()) return Refuse<BodyLoadResult>(fileName, fault);
    PageReader reader(fileName, makeModel);
    for (const Json& page : list)
        reader.ReadPage(page);
    // Page faults are returned before the starting body is looked for. Otherwise a starting body
    // refused for a fault of its own would also be reported as absent from every page.
    if (!reader.Faults().empty()) return {std::nullopt, JoinLines(reader.Faults())};
    BodyCatalogue catalogue = reader.Take();
    if (!HoldsStartingBody(catalogue)) {
        return Refuse<BodyLoadResult>(fileName, std::string("no page holds the starting body ") +
                                                    Quoted(kStartingBody) +
                                                    ", which every new player owns");
    }
    return {std::move(catalogue), ""};
}

}  // namespace Project::Data
