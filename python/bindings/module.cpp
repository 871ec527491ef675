// The extension module pexa._core: the library's calls with numpy arrays in and out. The
// Python package around it (pexa.run, pexa.result) checks the caller's arguments and hands
// them here already as float arrays, tuples and dicts of plain values.

#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <complex>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "continuation_bindings.hpp"
#include "interruptible.hpp"
#include "library_inputs.hpp"
#include "pexa/cycle.hpp"
#include "pexa/pexa.hpp"
#include "pexa/rhythm.hpp"
#include "pexa/vocabulary.hpp"
#include "run_inputs_bytes.hpp"
#include "table_array.hpp"

namespace py = pybind11;

namespace {

using pexa::python::as_library_error;
using pexa::python::FloatArray;
using pexa::python::Inputs;
using pexa::python::interruptible;
using pexa::python::to_table;
// (param, on, off, size, type as a character code) and (state, time, size, type).
using ParamRecord = std::tuple<int, double, double, double, int>;
using StateRecord = std::tuple<int, double, double, int>;

// Text of the files crosses as UTF-8; bytes that are not UTF-8 travel as lone surrogates
// and come back unchanged.
py::str text_of(const std::string& s) {
  return py::bytes(s).attr("decode")("utf-8", "surrogateescape");
}

std::string text_from(const py::handle& s) {
  return py::cast<std::string>(s.attr("encode")("utf-8", "surrogateescape"));
}

// The character of a byte's code: perturbation types cross as single characters.
py::str character(char c) {
  return py::reinterpret_steal<py::str>(PyUnicode_FromOrdinal(static_cast<unsigned char>(c)));
}

// ---- Python to C++ ----

std::vector<double> to_vector(const FloatArray& a) {
  const double* p = a.data();
  return std::vector<double>(p, p + a.size());
}

std::vector<std::string> to_lines(const py::tuple& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const auto& line : lines) out.push_back(py::cast<std::string>(line));
  return out;
}

pexa::RunSettings to_settings(const py::dict& d) {
  pexa::RunSettings s;
  for (const pexa::SettingKey& k : pexa::kSettingKeys) {
    const py::str key(std::string(k.key));
    if (!d.contains(key)) continue;
    if (k.number)
      s.*k.number = py::cast<double>(d[key]);
    else
      s.*k.text = text_from(d[key]);
  }
  return s;
}

Inputs make_inputs(py::dict settings, std::vector<int> operations, const FloatArray& params,
                   const FloatArray& states, const std::optional<FloatArray>& light,
                   const std::optional<FloatArray>& temperature,
                   const std::optional<py::tuple>& pass_through,
                   const std::vector<ParamRecord>& param_perturbations,
                   const std::vector<StateRecord>& state_perturbations,
                   const std::optional<std::pair<FloatArray, FloatArray>>& seed) {
  pexa::RunInputs r;
  r.settings = to_settings(settings);
  r.operations = std::move(operations);
  r.params = to_vector(params);
  r.states = to_vector(states);
  if (light) r.light = to_table(*light);
  if (temperature) r.temperature = to_table(*temperature);
  if (pass_through) r.pass_through = to_lines(*pass_through);
  for (const auto& [param, on, off, size, type] : param_perturbations)
    r.param_perturbations.push_back({param, on, off, size, static_cast<char>(type)});
  for (const auto& [state, time, size, type] : state_perturbations)
    r.state_perturbations.push_back({state, time, size, static_cast<char>(type)});
  if (seed) r.seed = pexa::Seed{to_vector(seed->first), to_table(seed->second)};
  return Inputs{std::move(r)};
}

// ---- C++ to Python ----

// An array over the values of v without copying them: the array owns the vector.
py::array_t<double> adopt(std::vector<double>&& v, std::vector<py::ssize_t> shape) {
  if (v.empty()) return py::array_t<double>(shape);
  auto* owner = new std::vector<double>(std::move(v));
  py::capsule release(owner, [](void* p) { delete static_cast<std::vector<double>*>(p); });
  return py::array_t<double>(shape, owner->data(), release);
}

py::array_t<double> adopt(pexa::Table&& t) {
  auto shape = std::vector<py::ssize_t>{static_cast<py::ssize_t>(t.rows()),
                                        static_cast<py::ssize_t>(t.cols())};
  return adopt(std::move(t.data()), std::move(shape));
}

py::array_t<double> adopt(std::vector<double>&& v) {
  auto n = static_cast<py::ssize_t>(v.size());
  return adopt(std::move(v), {n});
}

py::object lines_of(const std::optional<std::vector<std::string>>& lines) {
  if (!lines) return py::none();
  py::tuple out(lines->size());
  for (std::size_t i = 0; i < lines->size(); ++i) out[i] = py::bytes((*lines)[i]);
  return out;
}

py::dict from_results(pexa::RunResults&& r) {
  py::dict out;
  out["t"] = adopt(std::move(r.time));
  out["data"] = adopt(std::move(r.data));
  out["operations"] = py::tuple(py::cast(r.operations));
  out["light"] = r.light ? py::object(adopt(std::move(*r.light))) : py::none();
  out["temperature"] = r.temperature ? py::object(adopt(std::move(*r.temperature))) : py::none();
  out["pass_through"] = lines_of(r.pass_through);
  out["param_numbers"] = py::tuple(py::cast(r.perturbed_params));
  out["param_values"] = adopt(std::move(r.params));
  out["message"] = text_of(r.message);
  py::tuple notes(r.notes.size());
  for (std::size_t i = 0; i < r.notes.size(); ++i) notes[i] = text_of(r.notes[i]);
  out["notes"] = notes;
  py::dict stats;
  for (const pexa::RunCounter& c : pexa::kRunCounters)
    stats[py::str(std::string(c.name))] = r.stats.*c.field;
  out["stats"] = stats;
  if (r.sensitivity_names.empty()) {
    out["sensitivities"] = py::none();
  } else {
    const auto rows = static_cast<py::ssize_t>(r.sensitivities.rows());
    const auto quantities = static_cast<py::ssize_t>(r.sensitivity_names.size());
    const auto columns = static_cast<py::ssize_t>(r.operations.size());
    out["sensitivities"] = adopt(std::move(r.sensitivities.data()), {rows, columns, quantities});
  }
  out["sensitivity_names"] = py::tuple(py::cast(r.sensitivity_names));
  return out;
}

// State perturbations as StateRecord tuples, their types as characters.
py::list state_records(const std::vector<pexa::StatePerturbation>& records) {
  py::list out;
  for (const auto& st : records)
    out.append(py::make_tuple(st.state, st.time, st.size, character(st.type)));
  return out;
}

py::dict from_inputs(pexa::RunInputs&& r) {
  py::dict out, settings;
  for (const pexa::SettingKey& k : pexa::kSettingKeys) {
    const py::str key(std::string(k.key));
    if (k.number && r.settings.*k.number) settings[key] = *(r.settings.*k.number);
    if (k.text && r.settings.*k.text) settings[key] = text_of(*(r.settings.*k.text));
  }
  out["settings"] = settings;
  out["operations"] = py::tuple(py::cast(r.operations));
  out["params"] = adopt(std::move(r.params));
  out["states"] = adopt(std::move(r.states));
  out["light"] = r.light ? py::object(adopt(std::move(*r.light))) : py::none();
  out["temperature"] = r.temperature ? py::object(adopt(std::move(*r.temperature))) : py::none();
  out["pass_through"] = lines_of(r.pass_through);
  py::list params;
  for (const auto& p : r.param_perturbations)
    params.append(py::make_tuple(p.param, p.on, p.off, p.size, character(p.type)));
  out["param_perturbations"] = params;
  out["state_perturbations"] = state_records(r.state_perturbations);
  if (r.seed) {
    out["seed"] = py::make_tuple(adopt(std::move(r.seed->times)), adopt(std::move(r.seed->values)));
  } else {
    out["seed"] = py::none();
  }
  return out;
}

// The run with the interpreter lock released, Ctrl-C honoured at its next step
// (interruptible).
py::dict simulate(const Inputs& in, double tmax, std::vector<int> sensitivity_params,
                  std::vector<int> sensitivity_states, bool sensitivity_error_control) {
  pexa::SimulateOptions options;
  options.sensitivity_params = std::move(sensitivity_params);
  options.sensitivity_states = std::move(sensitivity_states);
  options.sensitivity_error_control = sensitivity_error_control;
  pexa::RunResults results = interruptible([&](const std::atomic<bool>* cancel) {
    options.cancel = cancel;
    return as_library_error([&] { return pexa::simulate(in.run, tmax, options); });
  });
  return from_results(std::move(results));
}

// Seconds of each of `repeats` library calls on the same inputs, each with
// the release of what it returned: the floor against which the Python call's own cost is
// measured.
std::vector<double> time_library_calls(const Inputs& in, double tmax, int repeats) {
  std::vector<double> seconds;
  py::gil_scoped_release unlocked;
  for (int i = 0; i < repeats; ++i) {
    auto start = std::chrono::steady_clock::now();
    as_library_error([&] { return pexa::simulate(in.run, tmax); });
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return seconds;
}

void write_results(const std::string& dir, const FloatArray& t, std::vector<int> operations,
                   const FloatArray& data, std::optional<FloatArray> light,
                   std::optional<FloatArray> temperature, std::optional<py::tuple> pass_through,
                   std::vector<int> paramNumbers, const FloatArray& paramValues,
                   const py::str& message) {
  pexa::RunResults r;
  r.time = to_vector(t);
  r.operations = std::move(operations);
  r.data = to_table(data);
  if (light) r.light = to_table(*light);
  if (temperature) r.temperature = to_vector(*temperature);
  if (pass_through) r.pass_through = to_lines(*pass_through);
  r.perturbed_params = std::move(paramNumbers);
  if (!r.perturbed_params.empty()) r.params = to_table(paramValues);
  r.message = text_from(message);
  py::gil_scoped_release unlocked;
  as_library_error([&] { pexa::write_results(dir, r); });
}

py::dict read_run_folder(const std::string& dir, const std::string& model) {
  pexa::RunInputs inputs;
  {
    py::gil_scoped_release unlocked;
    inputs = as_library_error([&] { return pexa::read_run_folder(dir, model); });
  }
  return from_inputs(std::move(inputs));
}

py::list read_state_perturbations(const std::string& dir, const std::string& model) {
  std::vector<pexa::StatePerturbation> records;
  {
    py::gil_scoped_release unlocked;
    records = as_library_error([&] { return pexa::read_state_perturbations(dir, model); });
  }
  return state_records(records);
}

// ---- The rhythm summary ----

// The first light value of each row of a (rows, k) light table; none when there is no light.
pexa::SeriesView first_light(const std::optional<FloatArray>& light) {
  if (!light || light->ndim() != 2 || light->shape(1) == 0) return {};
  return pexa::SeriesView(light->data(), static_cast<std::size_t>(light->shape(0)),
                          static_cast<std::size_t>(light->shape(1)));
}

std::span<const double> span_of(const FloatArray& a) {
  return {a.data(), static_cast<std::size_t>(a.size())};
}

py::dict summary_fields(const pexa::RhythmSummary& r) {
  py::dict d;
  d["column"] = r.column;
  d["op"] = r.op;
  d["peaks"] = r.peaks;
  d["period"] = r.period;
  d["period_sd"] = r.period_sd;
  d["phase"] = r.phase;
  d["trough"] = r.trough;
  d["peak"] = r.peak;
  d["amplitude_per_day"] = r.amplitude_per_day;
  d["verdict"] = std::string(pexa::verdict_text(r.verdict));
  return d;
}

std::pair<double, double> rhythm_window(const FloatArray& time, int days) {
  auto w = as_library_error([&] { return pexa::rhythm_window(span_of(time), days); });
  return {w.start, w.end};
}

py::list summarise_rhythms(const FloatArray& time, const FloatArray& data,
                           const std::vector<int>& operations, std::optional<FloatArray> light,
                           int days) {
  std::vector<pexa::RhythmSummary> rows;
  {
    py::gil_scoped_release unlocked;
    rows = as_library_error([&] {
      return pexa::summarise_rhythms(span_of(time), span_of(data), operations, first_light(light),
                                     days);
    });
  }
  py::list out;
  for (const auto& r : rows) out.append(summary_fields(r));
  return out;
}

py::dict summarise_series(const FloatArray& time, const FloatArray& values,
                          std::optional<FloatArray> light, double start, double end) {
  pexa::RhythmSummary r;
  {
    py::gil_scoped_release unlocked;
    r = as_library_error([&] {
      return pexa::summarise_rhythm(span_of(time), span_of(values), first_light(light),
                                    pexa::RhythmWindow{start, end});
    });
  }
  return summary_fields(r);
}

std::pair<py::array_t<double>, py::array_t<double>> rhythm_peaks(const FloatArray& time,
                                                                 const FloatArray& values,
                                                                 double start, double end) {
  std::vector<pexa::RhythmPeak> peaks;
  {
    py::gil_scoped_release unlocked;
    peaks = as_library_error([&] {
      return pexa::rhythm_peaks(span_of(time), span_of(values), pexa::RhythmWindow{start, end});
    });
  }
  std::vector<double> times, heights;
  for (const pexa::RhythmPeak& p : peaks) {
    times.push_back(p.time);
    heights.push_back(p.value);
  }
  return {adopt(std::move(times)), adopt(std::move(heights))};
}

// ---- The cycle ----

py::dict floquet_fields(const pexa::FloquetSummary& f) {
  py::array_t<std::complex<double>> mu(static_cast<py::ssize_t>(f.multipliers.size()));
  std::copy(f.multipliers.begin(), f.multipliers.end(), mu.mutable_data());
  py::dict d;
  d["multipliers"] = mu;
  d["trivial_distance"] = f.trivial_distance;
  // A real multiplier as a float (its sign kept), a complex one as a complex.
  d["largest_nontrivial"] = f.largest_nontrivial.imag() == 0
                                ? py::object(py::float_(f.largest_nontrivial.real()))
                                : py::object(py::cast(f.largest_nontrivial));
  d["largest_modulus"] = f.largest_modulus;
  d["stable"] = f.stable;
  d["relaxation_hours"] = f.relaxation_hours;
  return d;
}

template <class Row, class... Fields>
py::dict columns_of(const std::vector<Row>& rows, std::pair<const char*, Fields Row::*>... fields) {
  py::dict d;
  auto column = [&](const char* name, auto member) {
    using T = std::remove_cvref_t<decltype(rows.front().*member)>;
    std::vector<T> v;
    v.reserve(rows.size());
    for (const Row& r : rows) v.push_back(r.*member);
    d[name] = py::array_t<T>(static_cast<py::ssize_t>(v.size()), v.data());
  };
  (column(fields.first, fields.second), ...);
  return d;
}

pexa::FreeRunningCycle free_running_cycle(const Inputs& in, double days, int marker,
                                          double tolerance, int max_points) {
  pexa::CycleOptions o;
  o.days = days;
  o.marker = marker;
  o.tolerance = tolerance;
  o.max_points = max_points > 0 ? static_cast<std::size_t>(max_points) : 0;
  return interruptible([&](const std::atomic<bool>* cancel) {
    o.cancel = cancel;
    return as_library_error([&] { return pexa::free_running_cycle(in.run, o); });
  });
}

pexa::EntrainedCycle entrained_cycle(const Inputs& in, const FloatArray& t,
                                     std::vector<int> operations, const FloatArray& data) {
  pexa::RunResults lc;
  lc.time = to_vector(t);
  lc.operations = std::move(operations);
  lc.data = to_table(data);
  py::gil_scoped_release unlocked;
  return as_library_error([&] { return pexa::entrained_cycle(in.run, lc); });
}

pexa::EntrainedCycle entrained_cycle_of_period(const Inputs& in, double period, double periods) {
  pexa::EntrainmentOptions o;
  o.periods = periods;
  py::gil_scoped_release unlocked;
  return as_library_error([&] { return pexa::entrained_cycle(in.run, period, o); });
}

py::dict extremum_fields(const std::vector<pexa::CycleExtremum>& rows) {
  py::dict d;
  std::vector<double> time, value;
  py::list dtime, dvalue;
  for (const auto& e : rows) {
    time.push_back(e.time);
    value.push_back(e.value);
    dtime.append(py::array_t<double>(py::ssize_t(e.dtime_dp.size()), e.dtime_dp.data()));
    dvalue.append(py::array_t<double>(py::ssize_t(e.dvalue_dp.size()), e.dvalue_dp.data()));
  }
  d["time"] = adopt(std::move(time));
  d["value"] = adopt(std::move(value));
  d["dtime_dp"] = dtime;
  d["dvalue_dp"] = dvalue;
  return d;
}

// A cycle's derivatives as plain arrays: start (13, k), period (k,), and the maxima and minima
// asked for (time, value and their derivatives per parameter).
template <class Cycle>
py::dict cycle_derivatives(const Cycle& c, const std::vector<int>& params,
                           const std::vector<int>& maxima, const std::vector<int>& minima) {
  pexa::CycleDerivatives d;
  {
    py::gil_scoped_release unlocked;
    d = as_library_error([&] { return c.derivatives(params, maxima, minima); });
  }
  py::dict out;
  out["start"] = adopt(std::move(d.start));
  out["period"] = adopt(std::move(d.period));
  out["maxima"] = extremum_fields(d.maxima);
  out["minima"] = extremum_fields(d.minima);
  return out;
}

void bind_cycle(py::module_& m) {
  using Free = pexa::FreeRunningCycle;
  using Entrained = pexa::EntrainedCycle;
  py::class_<Free>(m, "FreeRunningCycle")
      .def("period", &Free::period)
      .def("collocation_period", &Free::collocation_period)
      .def("mesh_points", &Free::mesh_points)
      .def("residual", &Free::residual)
      .def("start", [](const Free& c) { return adopt(std::vector<double>(c.start())); })
      .def("floquet", [](const Free& c) { return floquet_fields(c.floquet()); })
      .def("result", [](const Free& c) { return from_results(pexa::RunResults(c.cycle())); })
      .def("period_sensitivities",
           [](const Free& c) {
             std::vector<pexa::PeriodSensitivity> rows;
             {
               py::gil_scoped_release unlocked;
               rows = as_library_error([&] { return c.period_sensitivities(); });
             }
             using S = pexa::PeriodSensitivity;
             return columns_of(rows, std::pair{"param", &S::param}, std::pair{"value", &S::value},
                               std::pair{"dT_dp", &S::dT_dp},
                               std::pair{"normalised", &S::normalised});
           })
      .def("derivatives", &cycle_derivatives<Free>, py::arg("params"), py::arg("maxima"),
           py::arg("minima"))
      .def("phase_response", [](const Free& c, int points) {
        pexa::PhaseResponse pr;
        {
          py::gil_scoped_release unlocked;
          pr = as_library_error([&] { return c.phase_response(static_cast<std::size_t>(points)); });
        }
        py::dict d;
        d["time"] = adopt(std::move(pr.time));
        d["Z"] = adopt(std::move(pr.Z));
        d["light_response"] = adopt(std::move(pr.light_response));
        d["normalisation_error"] = pr.normalisation_error;
        return d;
      });
  py::class_<Entrained>(m, "EntrainedCycle")
      .def("period", &Entrained::period)
      .def("start_time", &Entrained::start_time)
      .def("start", [](const Entrained& c) { return adopt(std::vector<double>(c.start())); })
      .def("floquet", [](const Entrained& c) { return floquet_fields(c.floquet()); })
      .def("time_of_maximum",
           [](const Entrained& c, int column) {
             py::gil_scoped_release unlocked;
             return as_library_error([&] { return c.time_of_maximum(column); });
           })
      .def("derivatives", &cycle_derivatives<Entrained>, py::arg("params"), py::arg("maxima"),
           py::arg("minima"))
      .def("phase_sensitivities", [](const Entrained& c, int column) {
        std::vector<pexa::PhaseSensitivity> rows;
        {
          py::gil_scoped_release unlocked;
          rows = as_library_error([&] { return c.phase_sensitivities(column); });
        }
        using S = pexa::PhaseSensitivity;
        return columns_of(rows, std::pair{"param", &S::param}, std::pair{"value", &S::value},
                          std::pair{"dt_dp", &S::dt_dp},
                          std::pair{"per_relative_change", &S::per_relative_change});
      });
  m.def("free_running_cycle", &free_running_cycle, py::arg("inputs"), py::arg("days"),
        py::arg("marker"), py::arg("tolerance"), py::arg("max_points"));
  m.def("entrained_cycle", &entrained_cycle, py::arg("inputs"), py::arg("t"), py::arg("operations"),
        py::arg("data"));
  m.def("entrained_cycle_of_period", &entrained_cycle_of_period, py::arg("inputs"),
        py::arg("period"), py::arg("periods"));
}

// ---- The names the doors share (pexa/vocabulary.hpp) ----

py::tuple names(const std::vector<std::string_view>& v) {
  py::tuple out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = py::str(std::string(v[i]));
  return out;
}

void bind_vocabulary(py::module_& m) {
  m.attr("SOLVERS") = names(pexa::solver_names());
  std::vector<std::string_view> keys, text_keys, counters;
  for (const pexa::SettingKey& k : pexa::kSettingKeys) {
    keys.push_back(k.key);
    if (k.text) text_keys.push_back(k.key);
  }
  for (const pexa::RunCounter& c : pexa::kRunCounters) counters.push_back(c.name);
  m.attr("SETTINGS") = names(keys);
  m.attr("TEXT_SETTINGS") = names(text_keys);
  m.attr("COUNTERS") = names(counters);
  py::dict operations, states;
  for (int op = 1; op <= pexa::kModelOperations; ++op) {
    operations[py::int_(op)] = py::str(std::string(pexa::operation_name(op)));
    if (const int k = pexa::operation_state(op)) states[py::int_(op)] = k;
  }
  m.attr("OPERATIONS") = operations;
  m.attr("OPERATION_STATES") = states;
  m.attr("PERTURBATION_TYPES") = py::str(std::string(pexa::kPerturbationTypes));
  m.attr("MODEL_STATES") = pexa::kModelStates;
  m.attr("MODEL_PARAMS") = pexa::kModelParams;
  m.def(
      "settings_needed",
      [](const std::string& solver) { return names(pexa::settings_needed(solver)); },
      py::arg("solver"), "the keys of the settings that the solver needs");
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The pexa library's calls; use the package pexa, which checks its arguments.";
  py::register_exception<pexa::Error>(m, "Error", PyExc_ValueError);
  py::class_<Inputs>(m, "Inputs");
  m.def("inputs", &make_inputs,
        "settings, operations, params, states, light, temperature, pass_through, "
        "param_perturbations, state_perturbations, seed -> the library's inputs");
  m.def("simulate", &simulate, py::arg("inputs"), py::arg("tmax"),
        py::arg("sensitivity_params") = std::vector<int>{},
        py::arg("sensitivity_states") = std::vector<int>{},
        py::arg("sensitivity_error_control") = true);
  m.def("memory_limit", &pexa::memory_limit,
        "the bytes a run's tables, and what else a call builds at once, may take: a quarter of "
        "this machine's memory (0: unknown)");
  m.def(
      "inputs_bytes", [](const Inputs& in) { return py::bytes(pexa::python::to_bytes(in.run)); },
      py::arg("inputs"), "the library's inputs as bytes, as pexa._ensemble takes them");
  m.def("time_library_calls", &time_library_calls, py::arg("inputs"), py::arg("tmax"),
        py::arg("repeats"));
  m.def("read_run_folder", &read_run_folder, py::arg("dir"), py::arg("model"));
  m.def("write_results", &write_results);
  m.def("read_state_perturbations", &read_state_perturbations, py::arg("dir"), py::arg("model"));
  m.def("rhythm_window", &rhythm_window, py::arg("time"), py::arg("days"));
  m.def("summarise_rhythms", &summarise_rhythms, py::arg("time"), py::arg("data"),
        py::arg("operations"), py::arg("light"), py::arg("days"));
  m.def("rhythm_peaks", &rhythm_peaks, py::arg("time"), py::arg("values"), py::arg("start"),
        py::arg("end"));
  m.def("summarise_series", &summarise_series, py::arg("time"), py::arg("values"), py::arg("light"),
        py::arg("start"), py::arg("end"));
  bind_cycle(m);
  bind_vocabulary(m);
  pexa::python::bind_continuation(m);
}
