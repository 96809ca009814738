/*
 * Makes a list of column names distinct the way DuckDB does, for plain names or for fields in
 * place. Each call uses its own registry and goes through the list in order, so the first holder
 * of a name keeps it and the order of the input decides who is renamed.
 */
#include "core/field_propagation/duckdb_column_naming.h"

#include <unordered_set>

namespace fernhollow {

namespace {

// Folds A to Z only; other bytes, including those of UTF-8 letters, are left alone whatever the
// locale.
std::string lowerAscii(const std::string& text) {
    std::string lowered = text;
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

class NameRegistry {
public:
    explicit NameRegistry(std::size_t expected) { taken_.reserve(expected * 2); }

    // Generated names are registered too, so they can displace later ones: "a", "A", "a_1" become
    // "a", "A_1", "a_1_1". The original spelling is kept, as only the registered key is
    // lowercased.
    std::string claim(const std::string& name) {
        if (taken_.insert(lowerAscii(name)).second) return name;
        for (int k = 1;; ++k) {
            std::string candidate = name + "_" + std::to_string(k);
            if (taken_.insert(lowerAscii(candidate)).second) return candidate;
        }
    }

private:
    std::unordered_set<std::string> taken_;
};

}  // namespace

std::vector<std::string> DuckDbColumnNaming::makeDistinct(const std::vector<std::string>& names) {
    NameRegistry registry(names.size());
    std::vector<std::string> result;
    result.reserve(names.size());
    for (const auto& name : names) result.push_back(registry.claim(name));
    return result;
}

void DuckDbColumnNaming::makeDistinct(std::vector<AclField>& fields) {
    NameRegistry registry(fields.size());
    for (auto& field : fields) {
        std::string claimed = registry.claim(field.name);
        if (claimed != field.name) field.name = std::move(claimed);
    }
}

}  // namespace fernhollow
