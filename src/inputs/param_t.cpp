#include "inputs/param_t.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "inputs/apply_perturbation.hpp"

namespace pexa {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool active_at(const ParamPerturbation& pet, double t) {
  return t >= pet.on && (t < pet.off || pet.on > pet.off);
}

// How many of the ascending times lie at or before t.
std::size_t slot_of(const std::vector<double>& times, double t) {
  return static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
}

// The slots [first, second) over which the entry is in force at finite times (empty when
// never): "t >= on" holds from the slot of on on, "t < off" up to the slot of off.
std::pair<std::size_t, std::size_t> slots_in_force(const ParamPerturbation& pet,
                                                   const std::vector<double>& times) {
  const std::size_t past = times.size() + 1;
  if (std::isnan(pet.on) || pet.on == kInf) return {0, 0};
  const std::size_t begin = pet.on == -kInf ? 0 : slot_of(times, pet.on);
  if (pet.on > pet.off) return {begin, past};  // never ends
  if (!(pet.off >= pet.on)) return {0, 0};     // off is not a number
  return {begin, pet.off == kInf ? past : slot_of(times, pet.off)};
}

void build(ParamPerturbationCursor& c, const std::vector<ParamPerturbation>& list) {
  c.times.clear();
  for (const ParamPerturbation& pet : list)
    for (double x : {pet.on, pet.off})
      if (std::isfinite(x)) c.times.push_back(x);
  std::sort(c.times.begin(), c.times.end());
  c.times.erase(std::unique(c.times.begin(), c.times.end()), c.times.end());

  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  ranges.reserve(list.size());
  for (const ParamPerturbation& pet : list) ranges.push_back(slots_in_force(pet, c.times));
  const std::size_t slots = c.times.size() + 2;
  c.begin_at.assign(slots + 1, 0);
  c.end_at.assign(slots + 1, 0);
  for (const auto& [first, second] : ranges) {
    if (first >= second) continue;
    ++c.begin_at[first + 1];
    ++c.end_at[second + 1];
  }
  for (std::size_t k = 0; k < slots; ++k) {
    c.begin_at[k + 1] += c.begin_at[k];
    c.end_at[k + 1] += c.end_at[k];
  }
  c.begin_list.resize(c.begin_at[slots]);
  c.end_list.resize(c.end_at[slots]);
  std::vector<std::size_t> begin_fill(c.begin_at.begin(), c.begin_at.end() - 1);
  std::vector<std::size_t> end_fill(c.end_at.begin(), c.end_at.end() - 1);
  for (std::size_t e = 0; e < ranges.size(); ++e) {
    const auto [first, second] = ranges[e];
    if (first >= second) continue;
    c.begin_list[begin_fill[first]++] = e;
    c.end_list[end_fill[second]++] = e;
  }
  // Room for the most entries ever in force at once: no lookup allocates.
  std::size_t in_force = 0, most = 0;
  for (std::size_t k = 0; k < slots; ++k) {
    in_force += c.begin_at[k + 1] - c.begin_at[k];
    in_force -= c.end_at[k + 1] - c.end_at[k];
    most = std::max(most, in_force);
  }
  c.active.reserve(most);
  c.touched.reserve(most);
  c.slot = 0;
  c.active.assign(c.begin_list.begin() + static_cast<std::ptrdiff_t>(c.begin_at[0]),
                  c.begin_list.begin() + static_cast<std::ptrdiff_t>(c.begin_at[1]));
  c.touched.clear();
  c.entries = list.size();
  c.built = true;
}

void insert_entry(std::vector<std::size_t>& active, std::size_t e) {
  active.insert(std::lower_bound(active.begin(), active.end(), e), e);
}

void erase_entry(std::vector<std::size_t>& active, std::size_t e) {
  const auto it = std::lower_bound(active.begin(), active.end(), e);
  if (it != active.end() && *it == e) active.erase(it);
}

template <class Each>
void for_each_at(const std::vector<std::size_t>& at, const std::vector<std::size_t>& list,
                 std::size_t slot, Each each) {
  for (std::size_t i = at[slot]; i < at[slot + 1]; ++i) each(list[i]);
}

void move_to(ParamPerturbationCursor& c, std::size_t target) {
  while (c.slot < target) {
    ++c.slot;  // the entries that end here go first: the set never outgrows its room
    for_each_at(c.end_at, c.end_list, c.slot, [&](std::size_t e) { erase_entry(c.active, e); });
    for_each_at(c.begin_at, c.begin_list, c.slot,
                [&](std::size_t e) { insert_entry(c.active, e); });
  }
  while (c.slot > target) {
    for_each_at(c.begin_at, c.begin_list, c.slot, [&](std::size_t e) { erase_entry(c.active, e); });
    for_each_at(c.end_at, c.end_list, c.slot, [&](std::size_t e) { insert_entry(c.active, e); });
    --c.slot;
  }
}

}  // namespace

void param_lookup(RunState& rs, double t) {
  // P starts again from the base values at every call. Only the places that the last call
  // changed can differ from the base, so only those are put back (and an 'a' entry's
  // lengthening undone); a full copy is made, and the cursor built, when P does not hold the
  // base's layout yet.
  const std::vector<double>& base = rs.PARAM_VALS;
  ParamPerturbationCursor& c = rs.param_cursor;
  if (rs.P.size() < base.size() || rs.P_from_base != base.data() || !c.built ||
      c.entries != rs.PARAM_PET.size()) {
    rs.P.assign(base.begin(), base.end());
    rs.P_from_base = base.data();
    build(c, rs.PARAM_PET);
  } else {
    for (std::size_t k : c.touched)
      if (k <= base.size()) rs.P[k - 1] = base[k - 1];
    rs.P.resize(base.size());
  }
  c.touched.clear();
  auto apply = [&](std::size_t e) {
    const ParamPerturbation& pet = rs.PARAM_PET[e];
    if (pet.param >= 1) c.touched.push_back(static_cast<std::size_t>(pet.param));
    apply_perturbation(rs.P, pet.param, pet.type, pet.size, "parameter", e + 1);
  };
  if (!std::isfinite(t)) {  // beyond every slot: the entries are tested one by one
    for (std::size_t e = 0; e < rs.PARAM_PET.size(); ++e)
      if (active_at(rs.PARAM_PET[e], t)) apply(e);
    return;
  }
  move_to(c, slot_of(c.times, t));
  for (std::size_t e : c.active) apply(e);
}

double param_slope(const RunState& rs, double t, int k) {
  double slope = 1.0;
  auto follow = [&](std::size_t e) {
    const ParamPerturbation& pet = rs.PARAM_PET[e];
    if (pet.param != k) return;
    if (pet.type == 'a') {
      slope = 0.0;
    } else if (pet.type == 'f') {
      slope *= pet.size;
    }
  };
  if (!std::isfinite(t)) {
    for (std::size_t e = 0; e < rs.PARAM_PET.size(); ++e)
      if (active_at(rs.PARAM_PET[e], t)) follow(e);
  } else {
    for (std::size_t e : rs.param_cursor.active) follow(e);
  }
  return slope;
}

}  // namespace pexa
