/*
 * Turns a map's fixed records into name and value pairs that a writer can loop over, and fetches
 * one tag as a row. No state is kept between calls.
 */
#include "quorvel/fields/field_values.hpp"

namespace Quorvel {

std::array<NamedValue, 17> HeaderValues(const MapHeaderInfo& h) {
  // The names are literals, so they outlive the record. An entry too many would not compile; one
  // too few would leave a last entry with a null Name.
  return {{{"FileSize", h.FileSize},
           {"IndexOffset", h.IndexOffset},
           {"MetaStart", h.MetaStart},
           {"MetaSize", h.MetaSize},
           {"CombinedSize", h.CombinedSize},
           {"CrazySize", h.CrazySize},
           {"CrazyOffset", h.CrazyOffset},
           {"ScriptReferenceOffset", h.ScriptReferenceOffset},
           {"ScriptCount", h.ScriptCount},
           {"ScriptReferenceSize", h.ScriptReferenceSize},
           {"ScriptReferenceIndex", h.ScriptReferenceIndex},
           {"ScriptReferenceStrings", h.ScriptReferenceStrings},
           {"FileCount", h.FileCount},
           {"FileTableOffset", h.FileTableOffset},
           {"FileTableSize", h.FileTableSize},
           {"FileIndex", h.FileIndex},
           {"Signature", h.Signature}}};
}

std::array<NamedValue, 6> IndexValues(const MapIndexHeaderInfo& i) {
  return {{{"ConstantMagic", i.ConstantMagic},
           {"TagClassCount", i.TagClassCount},
           {"TagsOffset", i.TagsOffset},
           {"ScenarioID", i.ScenarioID},
           {"TagIDStart", i.TagIDStart},
           {"MetaCount", i.MetaCount}}};
}

// The range check is left to the indexing.
TagRow RowOf(const Map& map, std::size_t number) { return TagsOf(map)[number]; }

}  // namespace Quorvel
