#include "model/parameter_columns.hpp"

#include <cmath>

namespace pexa {
namespace {

// d/dK x / (x + K).
double saturation_by_k(double x, double k) {
  const double s = x + k;
  return -x / (s * s);
}

// The slopes of a regulated production V (num / den) with respect to its parameters.
struct RegulationDerivatives {
  const RegulatedProduction<double>& h;
  double v, a, ka, na, r, kr, nr;

  double by_v() const { return h.num / h.den; }
  // With respect to act and to b (num and den both move by it).
  double by_act() const { return production_by_act(h, v); }
  double by_rep() const { return production_by_rep(h, v); }
  double by_ka() const { return by_act() * (-na * h.act / ka); }
  double by_na() const { return a != 0 ? by_act() * (h.act * std::log(a / ka)) : 0.0; }
  double by_kr() const { return by_rep() * (-nr * h.rep / kr); }
  double by_nr() const { return r != 0 ? by_rep() * (h.rep * std::log(r / kr)) : 0.0; }
};

}  // namespace

void add_parameter_column(const ModelTerms<double>& m, const RegulationParts<double>& parts,
                          const double* P_in, double light, int k, double c, double* col) {
  const OneBased<double> y{m.y};
  const OneBased<double> P{P_in};
  // Adds c times v, the part of d dydt(i) / d P(k) (1-based i).
  auto add = [col, c](int i, double v) { col[i - 1] += c * v; };
  const RegulationDerivatives h1{parts.reg1, P(1), y(10), P(2), P(3), y(6), P(5), P(6)};
  const RegulationDerivatives h3{parts.reg3, P(16), y(10), P(17), P(53), y(6), P(19), P(54)};
  const RegulationDerivatives h7{parts.reg7, P(33), y(6), P(34), P(55), y(10), P(36), P(56)};
  switch (k) {
    // The regulated productions of y(1), y(3), y(7).
    case 1:
      add(1, h1.by_v());
      break;
    case 2:
      add(1, h1.by_ka());
      break;
    case 3:
      add(1, h1.by_na());
      break;
    case 4:
      add(1, h1.by_act());
      break;
    case 5:
      add(1, h1.by_kr());
      break;
    case 6:
      add(1, h1.by_nr());
      break;
    case 16:
      add(3, h3.by_v());
      break;
    case 17:
      add(3, h3.by_ka());
      break;
    case 53:
      add(3, h3.by_na());
      break;
    case 18:
      add(3, h3.by_act());
      break;
    case 19:
      add(3, h3.by_kr());
      break;
    case 54:
      add(3, h3.by_nr());
      break;
    case 33:
      add(7, h7.by_v());
      break;
    case 34:
      add(7, h7.by_ka());
      break;
    case 55:
      add(7, h7.by_na());
      break;
    case 35:
      add(7, h7.by_act());
      break;
    case 36:
      add(7, h7.by_kr());
      break;
    case 56:
      add(7, h7.by_nr());
      break;
    // Saturable losses, shared by y(1) and y(11), y(3) and y(12), y(7) and y(13).
    case 7:
      add(1, -saturation(y(1), P(8)));
      add(11, -saturation(y(11), P(8)));
      break;
    case 8:
      add(1, -P(7) * saturation_by_k(y(1), P(8)));
      add(11, -P(7) * saturation_by_k(y(11), P(8)));
      break;
    case 20:
      add(3, -saturation(y(3), P(21)));
      add(12, -saturation(y(12), P(21)));
      break;
    case 21:
      add(3, -P(20) * saturation_by_k(y(3), P(21)));
      add(12, -P(20) * saturation_by_k(y(12), P(21)));
      break;
    case 37:
      add(7, -saturation(y(7), P(38)));
      add(13, -saturation(y(13), P(38)));
      break;
    case 38:
      add(7, -P(37) * saturation_by_k(y(7), P(38)));
      add(13, -P(37) * saturation_by_k(y(13), P(38)));
      break;
    // First-order losses shared likewise.
    case 10:
      add(1, -y(1));
      add(11, -y(11));
      break;
    case 58:
      add(3, -y(3));
      add(12, -y(12));
      break;
    case 62:
      add(7, -y(7));
      add(13, -y(13));
      break;
    // Productions of one state from another.
    case 9:
      add(2, y(1));
      break;
    case 68:
      add(2, y(11));
      break;
    case 22:
      add(4, y(3));
      break;
    case 69:
      add(4, y(12));
      break;
    case 39:
      add(8, y(7));
      break;
    case 71:
      add(8, y(13));
      break;
    // The exchanges y(2) + y(4) <-> y(5) and y(8) <-> y(9).
    case 11: {
      const double v = y(2) * y(4);
      add(2, -v);
      add(4, -v);
      add(5, v);
      break;
    }
    case 12:
      add(2, y(5));
      add(4, y(5));
      add(5, -y(5));
      break;
    case 40: {
      const double v = y(8) * P(52);
      add(8, -v);
      add(9, v);
      break;
    }
    case 52: {
      const double v = P(40) * y(8);
      add(8, -v);
      add(9, v);
      break;
    }
    case 41:
      add(8, y(9));
      add(9, -y(9));
      break;
    // Saturable losses of one state.
    case 13:
      add(2, -P(14) * saturation(y(2), P(15)));
      break;
    case 14:
      add(2, -P(13) * saturation(y(2), P(15)));
      break;
    case 15:
      add(2, -(P(13) * P(14)) * saturation_by_k(y(2), P(15)));
      break;
    case 23:
      add(4, -(light + 1) * saturation(y(4), P(24)));
      break;
    case 24:
      add(4, -((light + 1) * P(23)) * saturation_by_k(y(4), P(24)));
      break;
    case 29:
      add(5, -saturation(y(5), P(30)));
      break;
    case 30:
      add(5, -P(29) * saturation_by_k(y(5), P(30)));
      break;
    case 31:
      add(6, -saturation(y(6), P(32)));
      break;
    case 32:
      add(6, -P(31) * saturation_by_k(y(6), P(32)));
      break;
    case 42:
      add(8, -saturation(y(8), P(43)));
      break;
    case 43:
      add(8, -P(42) * saturation_by_k(y(8), P(43)));
      break;
    case 48:
      add(9, -saturation(y(9), P(49)));
      break;
    case 49:
      add(9, -P(48) * saturation_by_k(y(9), P(49)));
      break;
    case 50:
      add(10, -saturation(y(10), P(51)));
      break;
    case 51:
      add(10, -P(50) * saturation_by_k(y(10), P(51)));
      break;
    // Saturable transfers y(5) <-> y(6) and y(9) <-> y(10).
    case 25: {
      const double v = saturation(y(5), P(26));
      add(5, -v);
      add(6, v);
      break;
    }
    case 26: {
      const double v = P(25) * saturation_by_k(y(5), P(26));
      add(5, -v);
      add(6, v);
      break;
    }
    case 27: {
      const double v = saturation(y(6), P(28));
      add(5, v);
      add(6, -v);
      break;
    }
    case 28: {
      const double v = P(27) * saturation_by_k(y(6), P(28));
      add(5, v);
      add(6, -v);
      break;
    }
    case 44: {
      const double v = saturation(y(9), P(45));
      add(9, -v);
      add(10, v);
      break;
    }
    case 45: {
      const double v = P(44) * saturation_by_k(y(9), P(45));
      add(9, -v);
      add(10, v);
      break;
    }
    case 46: {
      const double v = saturation(y(10), P(47));
      add(9, v);
      add(10, -v);
      break;
    }
    case 47: {
      const double v = P(46) * saturation_by_k(y(10), P(47));
      add(9, v);
      add(10, -v);
      break;
    }
    // First-order losses of one state.
    case 57:
      add(2, -y(2));
      break;
    case 59:
      add(4, -y(4));
      break;
    case 60:
      add(5, -y(5));
      break;
    case 61:
      add(6, -y(6));
      break;
    case 63:
      add(8, -y(8));
      break;
    case 64:
      add(9, -y(9));
      break;
    case 65:
      add(10, -y(10));
      break;
    // Constant productions.
    case 66:
      add(11, 1);
      break;
    case 67:
      add(12, 1);
      break;
    case 70:
      add(13, 1);
      break;
    default:
      break;
  }
}

}  // namespace pexa
