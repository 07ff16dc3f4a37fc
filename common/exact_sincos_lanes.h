// The lane code of the exact sine/cosine, written once over the vector
// type.  Included once by each instruction-set source
// (common/exact_sincos_<isa>[_fma].cpp), after its target pragma and after
// it has defined, in an unnamed namespace of exact_sincos, a struct Ops:
//   V, I         GCC vectors of W doubles and of W 64-bit integers
//   W            the lane count
//   splat(d)     d in every lane
//   fmadd(p,q,r) p*q + r rounded once (used only by the fused variant)
//   bits(m)      one bit per lane of an integer mask (lane i = bit i)
//   kSineBranches  whether SIN skips the Taylor series or the table when
//                no lane needs it (else it computes both and picks per lane)
//   rows(i, sn, ssn, cs, ccs)   table rows i[k] transposed into 4 vectors
// and the macro EXACT_SINCOS_EVALUATE_ATTRIBUTES (attributes of evaluate(),
// undefined again at the end of this file).
// Everything here has internal linkage (the unnamed namespace), so that the
// code compiled for one instruction set is never shared with another.
//
// For every lane, with k the high word of |x|:
//   k < 0x3E400000  sin = x, cos = 1
//   k < 0x3FEB6000  sin = SIN(x, 0), cos = COS(x, 0)
//   k < 0x400368FD  a + da = pi/2 - |x|; sin = copysign(COS(a, da), x), cos = SIN(a, da)
//   k < 0x419921FB  (n, a, da) = x reduced by pi/2, then the quadrant step
//   otherwise       the library's sincos for this lane
// All lanes share one evaluation of SIN and COS; a vector whose lanes need
// fewer ranges skips the others (a branch on the range masks: the same
// operations on the same values, so the same bits, as whether a branch or
// a per-lane pick chooses between SIN's two ways).  Every fma() below is one
// fused operation in the fused variant and RN(RN(p*q) + r) in the baseline
// variant.
#pragma once

namespace exact_sincos {
namespace {

constexpr double kBig = 0x1.8p+45;                    // 42C8000000000000
constexpr double kHalfPi0 = 0x1.921fb54442d18p+0;     // 3FF921FB54442D18
constexpr double kHalfPi1 = 0x1.1a62633145c07p-54;    // 3C91A62633145C07
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;   // 3FE45F306DC9C883
constexpr double kToInt = 0x1.8p+52;                  // 4338000000000000
constexpr double kMp1 = 0x1.921fb58p+0;               // 3FF921FB58000000
constexpr double kMp2 = -0x1.dde973cp-27;             // BE4DDE973C000000
constexpr double kPp3 = -0x1.cb3b398p-55;             // BC8CB3B398000000
constexpr double kPp4 = -0x1.d747f23e32ed7p-83;       // BACD747F23E32ED7
constexpr double kSn3 = -0x1.5555555555515p-3;        // BFC5555555555515
constexpr double kSn5 = 0x1.11110e829872fp-7;         // 3F811110E829872F
constexpr double kCs2 = 0x1p-1;                       // 3FE0000000000000
constexpr double kCs4 = -0x1.5555555555535p-5;        // BFA5555555555535
constexpr double kCs6 = 0x1.6c16bedd9e239p-10;        // 3F56C16BEDD9E239
constexpr double kS1 = -0x1.5555555555555p-3;         // BFC5555555555555
constexpr double kS2 = 0x1.1111111110ecep-7;          // 3F81111111110ECE
constexpr double kS3 = -0x1.a01a019db08b8p-13;        // BF2A01A019DB08B8
constexpr double kS4 = 0x1.71de27b9a7ed9p-19;         // 3EC71DE27B9A7ED9
constexpr double kS5 = -0x1.addffc2fcdf59p-26;        // BE5ADDFFC2FCDF59
constexpr double kTaylorLimit = 0x1.020c49ba5e354p-3; // 3FC020C49BA5E354 (0.126)
// The range thresholds on |x|: high words 3E400000, 3FEB6000, 400368FD,
// 419921FB with a zero low word.
constexpr double kRange1 = 0x1p-27;
constexpr double kRange2 = 0x1.b6p-1;
constexpr double kRange3 = 0x1.368fdp+1;
constexpr double kRange4 = 0x1.921fbp+26;

constexpr long long kSignBit = static_cast<long long>(0x8000000000000000ull);
constexpr long long kMagnitude = 0x7fffffffffffffffll;

template <class O, bool Fused>
struct Lanes {
  typedef typename O::V V;
  typedef typename O::I I;
  static constexpr int kAll = (1 << O::W) - 1;

  static V k(double d) { return O::splat(d); }
  static V fma(V p, V q, V r) {
    if constexpr (Fused) {
      return O::fmadd(p, q, r);
    } else {
      const V product = p * q;
      return product + r;
    }
  }
  static V abs(V v) { return (V)((I)v & kMagnitude); }
  static V copysign(V magnitude, V sign) {
    return (V)(((I)magnitude & kMagnitude) | ((I)sign & kSignBit));
  }
  // -v in the lanes of mask m (an integer mask of 0 or -1 per lane).
  static V negateWhere(I m, V v) { return (V)((I)v ^ (m & kSignBit)); }

  // sinOut = SIN(a, da), cosOut = COS(a, da) in every lane.
  EXACT_SINCOS_EVALUATE_ATTRIBUTES static void evaluate(V a, V da, V& sinOut, V& cosOut) {
    const V zero = k(0.0);
    const V absA = abs(a);
    const V u = k(kBig) + absA;
    const I index = (I)u & 0xffffffffll;  // |a|*128 rounded to nearest even
    V sn, ssn, cs, ccs;
    O::rows(index, sn, ssn, cs, ccs);
    const V x = absA - (u - k(kBig));  // exact

    // COS: always the table (row 0 serves tiny arguments).
    {
      const V dx = a < zero ? -da : da;
      const V xc = x + dx;
      const V xx = xc * xc;
      const V s = fma(xc * xx, fma(xx, k(kSn5), k(kSn3)), xc);
      const V c = xx * fma(fma(xx, k(kCs6), k(kCs4)), xx, k(kCs2));
      cosOut = cs + fma(-sn, s, fma(-cs, c, fma(-s, ssn, ccs)));
    }

    // SIN: the Taylor series below 0.126, else the table.
    const I taylor = absA < k(kTaylorLimit);
    // Without kSineBranches both ways run and the mask picks.
    const int taylorBits = O::kSineBranches ? O::bits(taylor) : 0;
    const bool tableLanes = !O::kSineBranches || taylorBits != kAll;
    const bool taylorLanes = !O::kSineBranches || taylorBits != 0;
    V fromTable = zero, fromTaylor = zero;
    if (tableLanes) {
      const V dx = a <= zero ? -da : da;
      const V xx = x * x;
      const V s = x + fma(x * xx, fma(xx, k(kSn5), k(kSn3)), dx);
      const V c = fma(x, dx, xx * fma(fma(xx, k(kCs6), k(kCs4)), xx, k(kCs2)));
      const V cor = fma(s, cs, fma(-sn, c, fma(s, ccs, ssn)));
      fromTable = copysign(sn + cor, a);
    }
    if (taylorLanes) {
      const V xx = a * a;
      const V p = fma(fma(fma(fma(k(kS5), xx, k(kS4)), xx, k(kS3)), xx, k(kS2)), xx, k(kS1));
      fromTaylor = a + fma(xx, fma(p, a, -(k(kCs2) * da)), da);
    }
    if constexpr (O::kSineBranches) {
      sinOut = taylorBits == kAll ? fromTaylor
               : taylorBits == 0  ? fromTable
                                  : (taylor ? fromTaylor : fromTable);
    } else {
      sinOut = taylor ? fromTaylor : fromTable;
    }
  }

  // x reduced by pi/2: x = n*pi/2 + a + da.
  static void reduce(V x, V& a, V& da, I& n) {
    const V t = fma(x, k(kTwoOverPi), k(kToInt));
    const V xn = t - k(kToInt);
    n = (I)t;  // the low word holds n
    const V m = -xn;
    const V y = fma(m, k(kMp2), fma(m, k(kMp1), x));
    const V t2 = fma(m, k(kPp3), y);
    V db = fma(m, k(kPp3), y - t2);
    const V b = fma(m, k(kPp4), t2);
    db = db + fma(m, k(kPp4), t2 - b);
    a = b;
    da = db;
  }

  static void run(const double* px, double* ps, double* pc) {
    V x;
    __builtin_memcpy(&x, px, sizeof x);
    const V zero = k(0.0);
    const V absX = abs(x);
    const I below1 = absX < k(kRange1);
    const I below2 = absX < k(kRange2);
    const int bits1 = O::bits(below1), bits2 = O::bits(below2);
    V sinV, cosV;
    int libraryBits = 0;
    if (bits2 == kAll) {
      // Ranges 1 and 2 only: SIN(x, 0), COS(x, 0).
      evaluate(x, zero, sinV, cosV);
    } else {
      const I below3 = absX < k(kRange3);
      const I below4 = absX < k(kRange4);
      const int bits3 = O::bits(below3), bits4 = O::bits(below4);
      const int range3 = bits3 & ~bits2, range4 = bits4 & ~bits3;
      libraryBits = kAll & ~bits4;
      const I in3 = below3 & ~below2, in4 = below4 & ~below3;

      V a = x, da = zero;
      // The quadrant step of range 4: a and da negated where n & 3 is 1 or
      // 2, the results swapped where n is odd, cos negated where n & 2.
      I swap = in3, negateCos = {};
      if (range4 == kAll) {
        I n;
        reduce(x, a, da, n);
        const I negate = ((n + 1) & 2) != 0;
        a = negateWhere(negate, a);
        da = negateWhere(negate, da);
        swap = (n & 1) != 0;
        negateCos = (n & 2) != 0;
      } else {
        if (range3 != 0) {
          const V y = k(kHalfPi0) - absX;
          const V a3 = y + k(kHalfPi1);
          const V da3 = (y - a3) + k(kHalfPi1);
          a = in3 ? a3 : a;
          da = in3 ? da3 : da;
        }
        if (range4 != 0) {
          V a4, da4;
          I n;
          reduce(x, a4, da4, n);
          const I negate = ((n + 1) & 2) != 0;
          a4 = negateWhere(negate, a4);
          da4 = negateWhere(negate, da4);
          a = in4 ? a4 : a;
          da = in4 ? da4 : da;
          swap |= in4 & ((n & 1) != 0);
          negateCos = in4 & ((n & 2) != 0);
        }
        if (libraryBits != 0) {
          // Keep their table index in range; the library overwrites them.
          a = below4 ? a : zero;
          da = below4 ? da : zero;
        }
      }
      V s, c;
      evaluate(a, da, s, c);
      c = negateWhere(negateCos, c);
      if (range3 != 0) c = in3 ? copysign(c, x) : c;
      sinV = swap ? c : s;
      cosV = swap ? s : c;
    }
    if (bits1 != 0) {
      sinV = below1 ? x : sinV;
      cosV = below1 ? k(1.0) : cosV;
    }
    __builtin_memcpy(ps, &sinV, sizeof sinV);
    __builtin_memcpy(pc, &cosV, sizeof cosV);
    if (libraryBits != 0) libraryLanes(libraryBits, px, ps, pc);
  }

  // The lanes of `lanes` (a bit each) by the library's call; out of line,
  // so that run() keeps no register across a call.
  __attribute__((noinline, cold)) static void libraryLanes(int lanes, const double* px,
                                                           double* ps, double* pc) {
    while (lanes != 0) {
      const int lane = __builtin_ctz(static_cast<unsigned>(lanes));
      lanes &= lanes - 1;
      librarySincos(px[lane], &ps[lane], &pc[lane]);
    }
  }
};

}  // namespace
}  // namespace exact_sincos

#undef EXACT_SINCOS_EVALUATE_ATTRIBUTES
