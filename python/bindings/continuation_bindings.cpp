// Branches, their special points and the edges of entrainment, as dicts of numpy arrays:
// one row per point of a branch. The options arrive checked by pexa.continuation.

#include "continuation_bindings.hpp"

#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "interruptible.hpp"
#include "library_inputs.hpp"
#include "pexa/continuation.hpp"

namespace py = pybind11;

namespace pexa::python {
namespace {

pexa::ContinuationOptions options_of(const py::dict& d) {
  pexa::ContinuationOptions o;
  auto number = [&](const char* key, double& out) {
    if (d.contains(key)) out = py::cast<double>(d[key]);
  };
  auto whole = [&](const char* key, auto& out) {
    if (d.contains(key)) out = py::cast<std::remove_reference_t<decltype(out)>>(d[key]);
  };
  whole("parameter", o.parameter);
  number("lo", o.lo);
  number("hi", o.hi);
  number("step", o.step);
  number("max_step", o.max_step);
  whole("max_points", o.max_points);
  whole("marker", o.marker);
  number("days", o.days);
  number("tolerance", o.tolerance);
  whole("max_mesh", o.max_mesh);
  return o;
}

pexa::LightCycle light_cycle_of(const py::dict& d) {
  pexa::LightCycle c;
  if (d.contains("period")) c.period = py::cast<double>(d["period"]);
  if (d.contains("intensity")) c.intensity = py::cast<double>(d["intensity"]);
  if (d.contains("dark")) c.dark = py::cast<double>(d["dark"]);
  if (d.contains("photoperiod") && !d["photoperiod"].is_none())
    c.photoperiod = py::cast<double>(d["photoperiod"]);
  if (d.contains("photoperiod_fraction"))
    c.photoperiod_fraction = py::cast<double>(d["photoperiod_fraction"]);
  return c;
}

pexa::LightParameter light_parameter_of(const std::string& name) {
  for (auto p : {pexa::LightParameter::period, pexa::LightParameter::intensity,
                 pexa::LightParameter::photoperiod})
    if (name == pexa::light_parameter_name(p)) return p;
  throw pexa::Error("unknown light parameter '" + name + "'");
}

template <class T>
py::array_t<T> array_of(const std::vector<T>& v, std::vector<py::ssize_t> shape) {
  py::array_t<T> a(shape);
  std::copy(v.begin(), v.end(), a.mutable_data());
  return a;
}

// The points as columns: `name` -> (points,) or (points, k) arrays.
py::dict columns(const std::vector<pexa::BranchPoint>& pts) {
  const auto n = static_cast<py::ssize_t>(pts.size());
  const py::ssize_t states = pts.empty() ? 0 : static_cast<py::ssize_t>(pts[0].start.size());
  const py::ssize_t outputs = pts.empty() ? 0 : static_cast<py::ssize_t>(pts[0].minimum.size());
  const py::ssize_t mus = pts.empty() ? 0 : static_cast<py::ssize_t>(pts[0].multipliers.size());
  std::vector<double> parameter, period, start, lo, hi;
  std::vector<std::complex<double>> multipliers, dominant;
  std::vector<bool> stable, refined;
  for (const pexa::BranchPoint& p : pts) {
    parameter.push_back(p.parameter);
    period.push_back(p.period);
    start.insert(start.end(), p.start.begin(), p.start.end());
    lo.insert(lo.end(), p.minimum.begin(), p.minimum.end());
    hi.insert(hi.end(), p.maximum.begin(), p.maximum.end());
    multipliers.insert(multipliers.end(), p.multipliers.begin(), p.multipliers.end());
    dominant.push_back(p.dominant);
    stable.push_back(p.stable);
    refined.push_back(p.refined);
  }
  auto flags = [n](const std::vector<bool>& v) {
    py::array_t<bool> a(n);
    for (py::ssize_t k = 0; k < n; ++k) a.mutable_data()[k] = v[static_cast<std::size_t>(k)];
    return a;
  };
  py::dict d;
  d["parameter"] = array_of(parameter, {n});
  d["period"] = array_of(period, {n});
  d["start"] = array_of(start, {n, states});
  d["minimum"] = array_of(lo, {n, outputs});
  d["maximum"] = array_of(hi, {n, outputs});
  d["multipliers"] = array_of(multipliers, {n, mus});
  d["dominant"] = array_of(dominant, {n});
  d["stable"] = flags(stable);
  d["refined"] = flags(refined);
  return d;
}

py::dict end_fields(const pexa::BranchEnd& e) {
  py::dict d;
  d["kind"] = pexa::branch_end_name(e.kind);
  d["message"] = e.message;
  d["parameter"] = e.parameter;
  return d;
}

py::dict branch_fields(const pexa::Branch& b) {
  py::dict d;
  d["kind"] = b.kind;
  d["parameter_name"] = b.parameter_name;
  d["operations"] = b.operations;
  d["points"] = columns(b.points);
  std::vector<pexa::BranchPoint> at;
  py::list specials;
  for (const pexa::SpecialPoint& s : b.specials) {
    py::dict sp;
    sp["kind"] = pexa::special_point_name(s.kind);
    sp["located"] = s.located;
    sp["after"] = s.after;
    sp["lyapunov"] = s.lyapunov;
    sp["hopf_period"] = s.hopf_period;
    specials.append(sp);
    at.push_back(s.point);
  }
  d["specials"] = specials;
  d["special_points"] = columns(at);
  d["start"] = b.start;
  d["first_end"] = end_fields(b.first_end);
  d["last_end"] = end_fields(b.last_end);
  return d;
}

// call(o) with the options' cancel flag set for Ctrl-C, its errors the library's.
template <class Call>
auto library_call(pexa::ContinuationOptions o, Call call) {
  return interruptible([&](const std::atomic<bool>* cancel) {
    o.cancel = cancel;
    return as_library_error([&] { return call(o); });
  });
}

}  // namespace

void bind_continuation(py::module_& m) {
  py::class_<pexa::Branch>(m, "Branch").def("fields", &branch_fields);
  m.def(
      "cycle_branch",
      [](const Inputs& in, const py::dict& options) {
        return library_call(options_of(options), [&](const pexa::ContinuationOptions& o) {
          return pexa::cycle_branch(in.run, o);
        });
      },
      py::arg("inputs"), py::arg("options"));
  m.def(
      "equilibrium_branch",
      [](const Inputs& in, const py::dict& options) {
        return library_call(options_of(options), [&](const pexa::ContinuationOptions& o) {
          return pexa::equilibrium_branch(in.run, o);
        });
      },
      py::arg("inputs"), py::arg("options"));
  m.def(
      "cycles_from_hopf",
      [](const Inputs& in, const pexa::Branch& equilibria, std::size_t special,
         const py::dict& options) {
        return library_call(options_of(options), [&](const pexa::ContinuationOptions& o) {
          return pexa::cycles_from_hopf(in.run, equilibria, special, o);
        });
      },
      py::arg("inputs"), py::arg("equilibria"), py::arg("special"), py::arg("options"));
  m.def(
      "entrainment_branch",
      [](const Inputs& in, const py::dict& cycle, const std::string& vary,
         const py::dict& options) {
        const pexa::LightCycle c = light_cycle_of(cycle);
        const pexa::LightParameter p = light_parameter_of(vary);
        return library_call(options_of(options), [&](const pexa::ContinuationOptions& o) {
          return pexa::entrainment_branch(in.run, c, p, o);
        });
      },
      py::arg("inputs"), py::arg("cycle"), py::arg("vary"), py::arg("options"));
  m.def(
      "entrainment_region",
      [](const Inputs& in, const py::dict& cycle, const std::string& second,
         std::pair<double, double> periods, std::pair<double, double> seconds,
         const py::dict& options) {
        const pexa::LightCycle c = light_cycle_of(cycle);
        const pexa::LightParameter p = light_parameter_of(second);
        const pexa::EntrainmentRegion r =
            library_call(options_of(options), [&](const pexa::ContinuationOptions& o) {
              return pexa::entrainment_region(in.run, c, p, periods, seconds, o);
            });
        py::dict d;
        d["second"] = pexa::light_parameter_name(r.second);
        d["start_branch"] = r.start_branch;
        py::list edges;
        for (const pexa::EntrainmentEdge& e : r.edges) {
          std::vector<double> period, value, theta;
          py::array_t<bool> bounds(static_cast<py::ssize_t>(e.points.size()));
          for (std::size_t k = 0; k < e.points.size(); ++k) {
            period.push_back(e.points[k].period);
            value.push_back(e.points[k].second);
            theta.push_back(e.points[k].theta);
            bounds.mutable_data()[k] = e.points[k].bounds_region;
          }
          const auto n = static_cast<py::ssize_t>(e.points.size());
          py::dict ed;
          ed["kind"] = pexa::special_point_name(e.kind);
          ed["period"] = array_of(period, {n});
          ed["second"] = array_of(value, {n});
          ed["theta"] = array_of(theta, {n});
          ed["bounds_region"] = bounds;
          ed["first_end"] = end_fields(e.first_end);
          ed["last_end"] = end_fields(e.last_end);
          edges.append(ed);
        }
        d["edges"] = edges;
        return d;
      },
      py::arg("inputs"), py::arg("cycle"), py::arg("second"), py::arg("periods"),
      py::arg("seconds"), py::arg("options"));
}

}  // namespace pexa::python
