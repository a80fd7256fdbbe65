// pilots.json: the array of every known pilot.
#include <array>
#include <iterator>

#include "core/store/atomic_file.hpp"
#include "core/store/pilot_fields.hpp"
#include "core/store/pilot_read.hpp"
#include "core/store/store_files.hpp"
#include "core/store/store_json.hpp"

namespace vigilor {
namespace {

using json::Reader;
using json::Writer;
using store_json::read_bounded;
using store_json::read_members;

using namespace pilot_fields;

// Reads both parts of a timestamp in whichever order they come. The 0 used when read_bounded gives
// nothing is a filler that lets the callback finish; read_pilot decides from r.failed() whether
// the pilot is kept.
void read_timestamp(Reader& r, Timestamp& t) {
    auto seen = read_members(r, TIMESTAMP_KEYS, [&](int index) {
        if (index == 0) {
            t.secs = read_bounded(r, UINT64_MAX).value_or(0);
        } else {
            t.nanos = static_cast<uint32_t>(read_bounded(r, NANOS_MAX).value_or(0));
        }
    });
    // Bit 0 stands for the seconds and bit 1 for the nanoseconds, by their place in
    // TIMESTAMP_KEYS, so leaving out either one fails the read.
    if (!seen.has_all(0b11)) r.fail();
}

void read_optional_text(Reader& r, std::optional<std::string>& out) {
    if (r.null_here()) {
        out.reset();
    } else {
        out = r.string();
    }
}

// `max` has to fit in T, because the cast would silently drop higher bits: danger_ratio is read
// with 0xFF for that reason. When read_bounded yields nothing, `out` keeps the value it had.
template <class T>
void read_optional_number(Reader& r, std::optional<T>& out, uint64_t max) {
    if (r.null_here()) {
        out.reset();
    } else if (auto n = read_bounded(r, max)) {
        out = static_cast<T>(*n);
    }
}

// {"Kind": ["Level", "Visibility"]}: exactly one key, the kind's stored name.
void read_standing_entry(Reader& r, std::vector<StandingEntry>& out) {
    std::string_view key;
    if (!r.begin_object() || !r.next_member(key)) return r.fail();
    // A kind that is not among the stored names fails the whole read instead of being skipped,
    // unlike an unknown key of the pilot itself.
    const auto kind = kind_from_stored(key);
    if (!kind) return r.fail();
    const auto pair = store_json::read_pair(r);
    // The second next_member call is expected to find no further member. An entry with two kinds
    // is refused here, before anything is added to the list.
    if (!pair || r.next_member(key)) return r.fail();
    out.push_back(StandingEntry{*kind, pair->level, pair->visibility});
}

// Null and an empty array stay distinct: null leaves the optional empty, while [] gives a list
// with no entries. write_pilot keeps the same distinction, so either one survives a save and a
// load.
void read_standing(Reader& r, std::optional<std::vector<StandingEntry>>& out) {
    if (r.null_here()) return out.reset();
    out.emplace();
    if (!r.begin_array()) return;
    while (r.next_element() && !r.failed()) read_standing_entry(r, *out);
}

void read_ships(Reader& r, std::vector<Ship>& out) {
    // Gathered in a vector that keeps its room from pilot to pilot, then moved into a list
    // of exactly the right size: one allocation per pilot instead of one per doubling.
    thread_local std::vector<Ship> gathered;
    // This list is shared by all calls on the thread and still holds the moved-from ships of the
    // previous pilot, or the partial list of a failed read. clear drops them but keeps the
    // capacity.
    gathered.clear();
    out.clear();
    if (!r.begin_array()) return;
    while (r.next_element()) {
        // The reference stays valid while the members are read, since nothing else is appended to
        // `gathered` until the next round.
        Ship& ship = gathered.emplace_back();
        auto seen = read_members(r, SHIP_KEYS, [&](int index) {
            if (index == 0) {
                ship.eve_id = read_bounded(r, UINT64_MAX).value_or(0);
            } else if (auto s = r.string()) {
                ship.name = std::move(*s);
            }
        });
        if (!seen.has_all(0b11)) r.fail();
        // Leaving here means `out` stays empty, as the ships reach it in one step after the whole
        // array has been read.
        if (r.failed()) return;
    }
    out.assign(std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
}

// The labels are optional keys after the original twenty: missing or null reads as absent,
// and each of their own members is required.
void read_cyno(Reader& r, std::optional<CynoLabel>& out) {
    if (r.null_here()) return out.reset();
    // The label exists before its members are read, so a failure can leave it half filled. That
    // does no harm to the result, because read_pilot then reports failure and the callers drop
    // that pilot.
    CynoLabel& label = out.emplace();
    auto seen = read_members(r, CYNO_KEYS, [&](int index) {
        const uint64_t n = read_bounded(r, UINT64_MAX).value_or(0);
        switch (index) {
            case 0: label.count = n; break;
            case 1: label.standard = n; break;
            case 2: label.covert = n; break;
            // Index 3, the last of CYNO_KEYS; the cases follow the order of that array.
            default: label.industrial = n; break;
        }
    });
    if (!seen.has_all(0b1111)) r.fail();
}

// Serves both the fc and the bait label, which differ just in the name of their number: "score"
// for one, "count" for the other. `keys` must therefore list the text member first and the number
// second.
void read_level_label(Reader& r, std::optional<LevelLabel>& out, const std::array<std::string_view, 2>& keys) {
    if (r.null_here()) return out.reset();
    LevelLabel& label = out.emplace();
    auto seen = read_members(r, keys, [&](int index) {
        if (index == 1) {
            label.number = read_bounded(r, UINT64_MAX).value_or(0);
        } else if (auto s = r.string()) {
            label.level = std::move(*s);
        }
    });
    if (!seen.has_all(0b11)) r.fail();
}

void read_ships_90_days(Reader& r, std::optional<std::vector<RecentShip>>& out) {
    if (r.null_here()) return out.reset();
    // As with the standing, an empty array is kept as a present but empty list and is not turned
    // into an absent one.
    out.emplace();
    if (!r.begin_array()) return;
    while (r.next_element()) {
        RecentShip& ship = out->emplace_back();
        // Index 1 is the name; 0 and 2 are both numbers and share one read, with the index
        // choosing the target.
        auto seen = read_members(r, SHIP_90_KEYS, [&](int index) {
            if (index == 1) {
                if (auto s = r.string()) ship.name = std::move(*s);
            } else {
                (index == 0 ? ship.eve_id : ship.appearances) = read_bounded(r, UINT64_MAX).value_or(0);
            }
        });
        if (!seen.has_all(0b111)) r.fail();
        if (r.failed()) return;
    }
}

// The security status is a JSON number; files written before kept it as its text ("-2.35").
void read_sec_status(Reader& r, std::optional<double>& out) {
    if (r.null_here()) return out.reset();
    std::optional<double> value;
    // The first character picks the form: a quote means the older text, anything else is read as a
    // number. Both forms then meet the same range check, so "-2.35" and -2.35 give the same
    // result.
    if (r.peek() == '"') {
        const auto text = r.string();
        if (!text) return;
        value = sec_status_from_text(*text);
    } else {
        value = r.f64();
    }
    if (r.failed()) return;
    // The comparison is written as a negated "within range" so that NaN fails too: from_chars
    // accepts the text "nan", and both comparisons with NaN are false. Text that is not wholly a
    // number arrives here without a value. The limits themselves, -10 and 5, are accepted.
    if (!value || !(*value >= SEC_STATUS_MIN && *value <= SEC_STATUS_MAX)) return r.fail();
    out = *value;
}

// `index` is a position in FIELD_NAMES and is taken as a Field without a check, so the array and
// the enum must keep the same order. A new key needs an entry in both, a case here and one in the
// quick reader.
void read_field(Reader& r, Pilot& p, int index) {
    switch (static_cast<Field>(index)) {
        case NAME: if (auto s = r.string()) p.name = std::move(*s); break;
        case EVE_ID: p.eve_id = read_bounded(r, UINT64_MAX).value_or(0); break;
        case CORP_ID: p.corp_id = read_bounded(r, UINT64_MAX).value_or(0); break;
        case CORP_TICKER: read_optional_text(r, p.corp_ticker); break;
        case CORP_NAME: read_optional_text(r, p.corp_name); break;
        case ALLIANCE_NAME: read_optional_text(r, p.alliance_name); break;
        case ALLIANCE_TICKER: read_optional_text(r, p.alliance_ticker); break;
        case ALLIANCE_ID: p.alliance_id = read_bounded(r, UINT64_MAX).value_or(0); break;
        case SYNCD: p.syncd = r.boolean().value_or(false); break;
        case LAST_SYNC: read_timestamp(r, p.last_sync); break;
        case IS_CYNO: p.is_cyno = r.boolean().value_or(false); break;
        case KILLS: read_optional_number(r, p.kills, UINT64_MAX); break;
        case LOSSES: read_optional_number(r, p.losses, UINT64_MAX); break;
        case DANGER_RATIO: read_optional_number(r, p.danger_ratio, 0xFF); break;
        case LAST_SEEN: read_timestamp(r, p.last_seen); break;
        case LAST_SEEN_OLD:
            if (r.null_here()) {
                p.last_seen_old.reset();
            } else {
                // emplace gives read_timestamp a place to write; the optional counts as set even
                // if that read then fails.
                read_timestamp(r, p.last_seen_old.emplace());
            }
            break;
        case STANDING: read_standing(r, p.standing); break;
        case GANG_SIZE: p.gang_size = read_bounded(r, UINT64_MAX).value_or(0); break;
        // The bound of 0xFF makes the narrowing cast lossless: 255 is kept, 256 is refused instead
        // of wrapping to 0.
        case GANG_RATIO: p.gang_ratio = static_cast<uint8_t>(read_bounded(r, 0xFF).value_or(0)); break;
        case RECENT_SHIPS: read_ships(r, p.recent_ships); break;
        case CYNO: read_cyno(r, p.cyno); break;
        case FC: read_level_label(r, p.fc, FC_KEYS); break;
        case BAIT: read_level_label(r, p.bait, BAIT_KEYS); break;
        case GANKER_COUNT: read_optional_number(r, p.ganker_count, UINT64_MAX); break;
        case AWOX_COUNT: read_optional_number(r, p.awox_count, UINT64_MAX); break;
        case SHIPS_90_DAYS: read_ships_90_days(r, p.ships_90_days); break;
        case SEC_STATUS: read_sec_status(r, p.sec_status); break;
        case FACTION_ID: read_optional_number(r, p.faction_id, UINT64_MAX); break;
        // The number of fields, not a key; no name in FIELD_NAMES has this index.
        case FIELD_COUNT: break;
    }
}

bool read_pilot(Reader& r, Pilot& p) {
    auto seen = read_members(r, FIELD_NAMES, [&](int index) { read_field(r, p, index); });
    // Keys outside REQUIRED may be missing. Since the callers pass a fresh Pilot, such a field
    // keeps its initial value. A failure noted by any of the field readers also surfaces here,
    // through r.failed().
    if (!seen.has_all(REQUIRED)) r.fail();
    return !r.failed();
}

void write_timestamp(Writer& w, Timestamp t) {
    w.begin_object();
    w.key(TIMESTAMP_KEYS[0]);
    w.u64(t.secs);
    w.key(TIMESTAMP_KEYS[1]);
    w.u64(t.nanos);
    w.end_object();
}

// Writes null instead of nothing because the key is already out: the Writer is waiting for a
// value, and without one the next key would follow the colon.
void write_optional_text(Writer& w, const std::optional<std::string>& s) {
    if (s) {
        w.string(*s);
    } else {
        w.null();
    }
}

template <class T>
void write_optional_number(Writer& w, const std::optional<T>& n) {
    if (n) {
        w.u64(*n);
    } else {
        w.null();
    }
}

// The order of `keys` must match read_level_label: text first, number second.
void write_level_label(Writer& w, const LevelLabel& label, const std::array<std::string_view, 2>& keys) {
    w.begin_object();
    w.key(keys[0]);
    w.string(label.level);
    w.key(keys[1]);
    w.u64(label.number);
    w.end_object();
}

// The labels and the faction follow the original twenty keys, each written only when known, so
// that a pilot without them is written exactly as before.
void write_labels(Writer& w, const Pilot& p) {
    auto key = [&](Field f) { w.key(FIELD_NAMES[f]); };
    if (p.cyno) {
        // Listed in the order of CYNO_KEYS, since the loop pairs the two by index; read_cyno
        // relies on the same order.
        const std::array<uint64_t, 4> counts = {p.cyno->count, p.cyno->standard, p.cyno->covert, p.cyno->industrial};
        key(CYNO), w.begin_object();
        for (size_t i = 0; i < counts.size(); ++i) {
            w.key(CYNO_KEYS[i]);
            w.u64(counts[i]);
        }
        w.end_object();
    }
    // The comma operator joins key and value into a single statement, so the `if` governs both.
    // With a semicolon between them, the value would be written even when the label is absent.
    if (p.fc) key(FC), write_level_label(w, *p.fc, FC_KEYS);
    if (p.bait) key(BAIT), write_level_label(w, *p.bait, BAIT_KEYS);
    if (p.ganker_count) key(GANKER_COUNT), w.u64(*p.ganker_count);
    if (p.awox_count) key(AWOX_COUNT), w.u64(*p.awox_count);
    // Tests for presence, not for content: a list that is known but empty is written as [] and
    // reads back as empty.
    if (p.ships_90_days) {
        key(SHIPS_90_DAYS), w.begin_array();
        for (const RecentShip& ship : *p.ships_90_days) {
            w.begin_object();
            w.key(SHIP_90_KEYS[0]);
            w.u64(ship.eve_id);
            w.key(SHIP_90_KEYS[1]);
            w.string(ship.name);
            w.key(SHIP_90_KEYS[2]);
            w.u64(ship.appearances);
            w.end_object();
        }
        w.end_array();
    }
    if (p.sec_status) key(SEC_STATUS), w.f64(*p.sec_status);
    if (p.faction_id) key(FACTION_ID), w.u64(*p.faction_id);  // 0: known to be in no militia
}

// Writes one pilot in the order of the Field enum. Unlike the labels, the optional fields here
// keep their key and get null when unset. In each `key(...), value` pair the comma operator
// guarantees that the key goes out first.
void write_pilot(Writer& w, const Pilot& p) {
    auto key = [&](Field f) { w.key(FIELD_NAMES[f]); };
    w.begin_object();
    key(NAME), w.string(p.name);
    key(EVE_ID), w.u64(p.eve_id);
    key(CORP_ID), w.u64(p.corp_id);
    key(CORP_TICKER), write_optional_text(w, p.corp_ticker);
    key(CORP_NAME), write_optional_text(w, p.corp_name);
    key(ALLIANCE_NAME), write_optional_text(w, p.alliance_name);
    key(ALLIANCE_TICKER), write_optional_text(w, p.alliance_ticker);
    key(ALLIANCE_ID), w.u64(p.alliance_id);
    key(SYNCD), w.boolean(p.syncd);
    key(LAST_SYNC), write_timestamp(w, p.last_sync);
    key(IS_CYNO), w.boolean(p.is_cyno);
    key(KILLS), write_optional_number(w, p.kills);
    key(LOSSES), write_optional_number(w, p.losses);
    key(DANGER_RATIO), write_optional_number(w, p.danger_ratio);
    key(LAST_SEEN), write_timestamp(w, p.last_seen);
    key(LAST_SEEN_OLD);
    if (p.last_seen_old) {
        write_timestamp(w, *p.last_seen_old);
    } else {
        w.null();
    }
    key(STANDING);
    // An unset standing becomes null and an empty one [], which is the difference read_standing
    // restores.
    if (p.standing) {
        w.begin_array();
        for (const StandingEntry& e : *p.standing) {
            // Each entry is an object of its own with the kind as its single key, the shape
            // read_standing_entry insists on.
            w.begin_object();
            w.key(stored_name(e.kind));
            store_json::write_pair(w, StandingValue{e.level, e.visibility});
            w.end_object();
        }
        w.end_array();
    } else {
        w.null();
    }
    key(GANG_SIZE), w.u64(p.gang_size);
    key(GANG_RATIO), w.u64(p.gang_ratio);
    key(RECENT_SHIPS), w.begin_array();
    for (const Ship& ship : p.recent_ships) {
        w.begin_object();
        w.key(SHIP_KEYS[0]);
        w.u64(ship.eve_id);
        w.key(SHIP_KEYS[1]);
        w.string(ship.name);
        w.end_object();
    }
    w.end_array();
    // Must come before end_object, as the labels are further members of this same object.
    write_labels(w, p);
    w.end_object();
}

}  // namespace

namespace pilot_read {

// Hands over each pilot as soon as it is read, so a false result can come after some have already
// reached the sink. The callers here empty their collection in that case.
bool read_pull(std::string_view text, const Sink& sink) {
    Reader r(text);
    if (!r.begin_array()) return false;
    while (r.next_element()) {
        Pilot p;
        if (!read_pilot(r, p)) return false;
        sink(std::move(p));
    }
    // The closing bracket alone is not enough; finish has the last word on whether the text as a
    // whole is accepted.
    return r.finish();
}

}  // namespace pilot_read

// Tries the quick reader first and falls back to the pull reader, whose verdict is final. The
// `done` callback is empty because the text belongs to the caller and has to stay whole for the
// second attempt.
std::optional<std::vector<Pilot>> parse_pilots(std::string_view text) {
    std::vector<Pilot> pilots;
    const auto sink = [&](Pilot&& p) { pilots.push_back(std::move(p)); };
    if (pilot_read::read_quick(text, sink, [](size_t) {})) return pilots;
    // The quick reader may have delivered pilots before giving up. If it stopped after three, the
    // pull reader would start from the first again and those three would appear twice.
    pilots.clear();
    if (!pilot_read::read_pull(text, sink)) return std::nullopt;
    return pilots;
}

bool parse_pilots(std::string_view text, const std::function<void(Pilot&&)>& sink) {
    // The quick reader may give up half way, so the pilots are handed over once all are read.
    auto pilots = parse_pilots(text);
    // On failure the sink is not called at all, so the caller has nothing to undo.
    if (!pilots) return false;
    for (Pilot& p : *pilots) sink(std::move(p));
    return true;
}

std::string pilots_text(const std::vector<Pilot>& pilots) {
    std::string out;
    Writer w(out, Writer::Style::Pretty);
    w.begin_array();
    for (const Pilot& p : pilots) write_pilot(w, p);
    w.end_array();
    return out;
}

// Loads either the complete file or nothing. A missing file is a normal start with an empty map; a
// file that cannot be read or parsed also gives an empty map, but passes through keep_unreadable
// first.
PilotMap load_pilots(const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / PILOTS_FILE;
    PilotMap map;
    const auto sink = [&](Pilot&& p) {
        // Copied before `p` is moved into the handle, which takes the name along with the rest. If
        // two pilots share a name, insert_or_assign keeps the later one.
        std::string name = p.name;
        // The file is in name order, so the end is nearly always the right place.
        map.insert_or_assign(map.end(), std::move(name), make_handle(std::move(p)));
    };
    FileText file = read_whole_file(path);
    if (file.kind == FileText::Kind::Missing) return map;
    // The count `n` runs from the start of the text, not from the previous call. The quick reader
    // reports it after parsing its own copy of a piece, and it does not go back before that point.
    if (file.kind == FileText::Kind::Read) {
        // The text read so far is handed back piece by piece, so the store grows in the memory
        // the file leaves.
        if (pilot_read::read_quick(file.text(), sink, [&](size_t n) { file.bytes.release_front(n); })) {
            return map;
        }
        // The quick reader has given back the start of the text: the file again, for the pull
        // reader.
        map.clear();
        file = read_whole_file(path);
        if (file.kind == FileText::Kind::Read) {
            // Declared outside the `if` so that the scope is still alive while read_pull runs.
            // Without enough room behind the text it stays unset, and the pull reader works
            // without it.
            std::optional<json::PaddedScope> padded;
            if (file.bytes.room() >= json::Reader::PADDING) padded.emplace(file.text());
            if (pilot_read::read_pull(file.text(), sink)) return map;
            // Removes the pilots delivered before the pull reader failed, so the caller does not
            // take part of a file for the whole store.
            map.clear();
        }
    }
    // Reached when the first read failed, when the second did, even because the file has since
    // gone, or when both readers refused the text.
    keep_unreadable(path);
    return map;
}

namespace {

// Writes the pilots of `handles` (each a PilotHandle, or a pair whose second is one).
template <class Handles, class HandleOf>
Status<std::string> write_pilots(const std::filesystem::path& dir, const Handles& handles, HandleOf handle_of) {
    auto file = AtomicFileWriter::begin(dir / PILOTS_FILE);
    if (!file) return Err{file.error()};
    // The text goes out in pieces of about a megabyte; the file only replaces the old one
    // once it is complete, so readers still see one whole file or the other.
    constexpr size_t PIECE = size_t{1} << 20;
    std::string piece;
    // The size is tested after a whole pilot has been added, so a piece can run past 1,048,576
    // bytes by up to one pilot. The extra 65,536 bytes take that overshoot without a reallocation;
    // a larger pilot merely makes the string grow.
    piece.reserve(PIECE + 64 * 1024);
    // One Writer serves all the pieces. It holds a reference to `piece` and keeps its commas and
    // nesting in its own state, so clearing the string between pilots does not disturb what comes
    // next.
    Writer w(piece, Writer::Style::Pretty);
    w.begin_array();
    for (const auto& entry : handles) {
        const PilotHandle& handle = handle_of(entry);
        // An empty handle is skipped before anything is written for it, so no stray comma is left
        // behind.
        if (!handle) continue;
        // The pilot is written from a single snapshot, so its fields all come from that one copy.
        const Pilot copy = handle->snapshot();
        write_pilot(w, copy);
        if (piece.size() >= PIECE) {
            file->write(piece);
            piece.clear();
        }
    }
    w.end_array();
    // Sends the remainder, which is at least the closing bracket. With no pilots at all the file
    // holds just [].
    file->write(piece);
    // Must follow the last write, because this is the step that puts the new file in place of the
    // old one.
    return file->commit();
}

}  // namespace

Status<std::string> save_pilots(const std::filesystem::path& dir, const PilotMap& store) {
    // The return type is spelled out because a lambda would otherwise return the handle by value,
    // making a copy for every entry.
    return write_pilots(dir, store, [](const PilotMap::value_type& entry) -> const PilotHandle& { return entry.second; });
}

// Writes the pilots in the order of the vector. load_pilots accepts any order, since the position
// it passes to the map is just a hint, but name order makes that hint right.
Status<std::string> save_pilot_handles(const std::filesystem::path& dir, const std::vector<PilotHandle>& pilots) {
    return write_pilots(dir, pilots, [](const PilotHandle& handle) -> const PilotHandle& { return handle; });
}

}  // namespace vigilor
