// Ship hulls and modules every data set knows by name, with their market groups.
#include "dataset.hpp"

namespace vigilor::standin {

// Passes a fixed table to the builder row by row, then adds the factions. Call it before finish(),
// which moves the data out of the builder, so types added afterwards would miss the returned
// Dataset.
void add_type_catalogue(DatasetBuilder& b) {
    // Rows fill these fields by position, and id and group share one type, so swapping them would
    // still compile. {587, "Rifter", 25} reaches add_type as id 587, group 25.
    struct Entry { std::uint64_t id; const char* name; std::uint64_t group; };
    // Dataset::types holds one text per id, so a new row needs an id not listed yet; groups may
    // repeat.
    static const Entry entries[] = {
        {587, "Rifter", 25}, {585, "Slasher", 25}, {603, "Merlin", 25}, {598, "Breacher", 25},
        {621, "Caracal", 26}, {622, "Stabber", 26}, {626, "Vexor", 26}, {627, "Thorax", 26},
        {629, "Rupture", 26}, {2006, "Omen", 26}, {16227, "Ferox", 419}, {16229, "Brutix", 419},
        {24696, "Harbinger", 419}, {24698, "Drake", 419}, {24700, "Myrmidon", 419}, {24702, "Hurricane", 419},
        {11176, "Crow", 831}, {11178, "Raptor", 831}, {11184, "Crusader", 831}, {11192, "Buzzard", 830},
        {11182, "Cheetah", 830}, {22456, "Sabre", 541}, {22464, "Flycatcher", 541}, {12005, "Ishtar", 358},
        {11999, "Vagabond", 358}, {12015, "Muninn", 358}, {17738, "Machariel", 27}, {17736, "Nightmare", 27},
        {17740, "Vindicator", 27}, {17715, "Gila", 358}, {33470, "Stratios", 1283}, {29984, "Tengu", 963},
        {29990, "Loki", 963}, {29986, "Legion", 963}, {23913, "Nyx", 659}, {19722, "Naglfar", 485},
        {28606, "Orca", 941}, {22544, "Hulk", 543}, {32880, "Venture", 1283}, {670, "Capsule", 29},
        {2048, "Damage Control II", 60}, {3831, "Medium Shield Extender II", 38},
        {2281, "Multispectrum Shield Hardener II", 77}, {3244, "Warp Disruptor II", 52},
        {447, "Warp Scrambler II", 52}, {2605, "Nanofiber Internal Structure II", 763},
        {11578, "Covert Ops Cloaking Device II", 330}, {5973, "5MN Y-T8 Compact Microwarpdrive", 46},
        {438, "1MN Afterburner II", 46}, {1999, "Tracking Enhancer II", 211},
        {21096, "Cynosural Field Generator I", 658}, {28646, "Covert Cynosural Field Generator I", 658},
        {52694, "Industrial Cynosural Field Generator", 658},
    };
    for (const Entry& e : entries) b.add_type(e.id, e.name, e.group);
    // Dataset::factions starts as "[]"; calling this here spares users of the catalogue a separate
    // step.
    b.add_factions();
}

}  // namespace vigilor::standin
