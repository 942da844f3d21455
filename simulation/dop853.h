// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// DOP853: the explicit Runge-Kutta pair of order 8 with error estimators of orders 5 and 3
// and a dense output of order 7, by Dormand and Prince as published by Hairer, Norsett and
// Wanner (Solving Ordinary Differential Equations I, 2nd ed., section II.10; the
// coefficients of their dop853.f). Twelve stages a step, the last one's derivative at the
// step's end reused as the next step's first (12 evaluations an accepted step, 11 a rejected one),
// three more for the dense output of a step that needs it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace sim {

namespace dop853 {

// Nodes c2..c16 (c1 = 0): stages 1..12 make the step, 14..16 the dense output.
constexpr double C2 = 0.526001519587677318785587544488e-01;
constexpr double C3 = 0.789002279381515978178381316732e-01;
constexpr double C4 = 0.118350341907227396726757197510e+00;
constexpr double C5 = 0.281649658092772603273242802490e+00;
constexpr double C6 = 0.333333333333333333333333333333e+00;
constexpr double C7 = 0.25e+00;
constexpr double C8 = 0.307692307692307692307692307692e+00;
constexpr double C9 = 0.651282051282051282051282051282e+00;
constexpr double C10 = 0.6e+00;
constexpr double C11 = 0.857142857142857142857142857142e+00;
constexpr double C14 = 0.1e+00;
constexpr double C15 = 0.2e+00;
constexpr double C16 = 0.777777777777777777777777777778e+00;

// The stage matrix, a<i><j>.
constexpr double A21 = 5.26001519587677318785587544488e-2;
constexpr double A31 = 1.97250569845378994544595329183e-2;
constexpr double A32 = 5.91751709536136983633785987549e-2;
constexpr double A41 = 2.95875854768068491816892993775e-2;
constexpr double A43 = 8.87627564304205475450678981324e-2;
constexpr double A51 = 2.41365134159266685502369798665e-1;
constexpr double A53 = -8.84549479328286085344864962717e-1;
constexpr double A54 = 9.24834003261792003115737966543e-1;
constexpr double A61 = 3.7037037037037037037037037037e-2;
constexpr double A64 = 1.70828608729473871279604482173e-1;
constexpr double A65 = 1.25467687566822425016691814123e-1;
constexpr double A71 = 3.7109375e-2;
constexpr double A74 = 1.70252211019544039314978060272e-1;
constexpr double A75 = 6.02165389804559606850219397283e-2;
constexpr double A76 = -1.7578125e-2;
constexpr double A81 = 3.70920001185047927108779319836e-2;
constexpr double A84 = 1.70383925712239993810214054705e-1;
constexpr double A85 = 1.07262030446373284651809199168e-1;
constexpr double A86 = -1.53194377486244017527936158236e-2;
constexpr double A87 = 8.27378916381402288758473766002e-3;
constexpr double A91 = 6.24110958716075717114429577812e-1;
constexpr double A94 = -3.36089262944694129406857109825e0;
constexpr double A95 = -8.68219346841726006818189891453e-1;
constexpr double A96 = 2.75920996994467083049415600797e1;
constexpr double A97 = 2.01540675504778934086186788979e1;
constexpr double A98 = -4.34898841810699588477366255144e1;
constexpr double A101 = 4.77662536438264365890433908527e-1;
constexpr double A104 = -2.48811461997166764192642586468e0;
constexpr double A105 = -5.90290826836842996371446475743e-1;
constexpr double A106 = 2.12300514481811942347288949897e1;
constexpr double A107 = 1.52792336328824235832596922938e1;
constexpr double A108 = -3.32882109689848629194453265587e1;
constexpr double A109 = -2.03312017085086261358222928593e-2;
constexpr double A111 = -9.3714243008598732571704021658e-1;
constexpr double A114 = 5.18637242884406370830023853209e0;
constexpr double A115 = 1.09143734899672957818500254654e0;
constexpr double A116 = -8.14978701074692612513997267357e0;
constexpr double A117 = -1.85200656599969598641566180701e1;
constexpr double A118 = 2.27394870993505042818970056734e1;
constexpr double A119 = 2.49360555267965238987089396762e0;
constexpr double A1110 = -3.0467644718982195003823669022e0;
constexpr double A121 = 2.27331014751653820792359768449e0;
constexpr double A124 = -1.05344954667372501984066689879e1;
constexpr double A125 = -2.00087205822486249909675718444e0;
constexpr double A126 = -1.79589318631187989172765950534e1;
constexpr double A127 = 2.79488845294199600508499808837e1;
constexpr double A128 = -2.85899827713502369474065508674e0;
constexpr double A129 = -8.87285693353062954433549289258e0;
constexpr double A1210 = 1.23605671757943030647266201528e1;
constexpr double A1211 = 6.43392746015763530355970484046e-1;
constexpr double A141 = 5.61675022830479523392909219681e-2;
constexpr double A147 = 2.53500210216624811088794765333e-1;
constexpr double A148 = -2.46239037470802489917441475441e-1;
constexpr double A149 = -1.24191423263816360469010140626e-1;
constexpr double A1410 = 1.5329179827876569731206322685e-1;
constexpr double A1411 = 8.20105229563468988491666602057e-3;
constexpr double A1412 = 7.56789766054569976138603589584e-3;
constexpr double A1413 = -8.298e-3;
constexpr double A151 = 3.18346481635021405060768473261e-2;
constexpr double A156 = 2.83009096723667755288322961402e-2;
constexpr double A157 = 5.35419883074385676223797384372e-2;
constexpr double A158 = -5.49237485713909884646569340306e-2;
constexpr double A1511 = -1.08347328697249322858509316994e-4;
constexpr double A1512 = 3.82571090835658412954920192323e-4;
constexpr double A1513 = -3.40465008687404560802977114492e-4;
constexpr double A1514 = 1.41312443674632500278074618366e-1;
constexpr double A161 = -4.28896301583791923408573538692e-1;
constexpr double A166 = -4.69762141536116384314449447206e0;
constexpr double A167 = 7.68342119606259904184240953878e0;
constexpr double A168 = 4.06898981839711007970213554331e0;
constexpr double A169 = 3.56727187455281109270669543021e-1;
constexpr double A1613 = -1.39902416515901462129418009734e-3;
constexpr double A1614 = 2.9475147891527723389556272149e0;
constexpr double A1615 = -9.15095847217987001081870187138e0;

// The eighth-order weights (b2..b5 are 0); stage 13 is the derivative at the new state.
constexpr double B1 = 5.42937341165687622380535766363e-2;
constexpr double B6 = 4.45031289275240888144113950566e0;
constexpr double B7 = 1.89151789931450038304281599044e0;
constexpr double B8 = -5.8012039600105847814672114227e0;
constexpr double B9 = 3.1116436695781989440891606237e-1;
constexpr double B10 = -1.52160949662516078556178806805e-1;
constexpr double B11 = 2.01365400804030348374776537501e-1;
constexpr double B12 = 4.47106157277725905176885569043e-2;

// The third-order estimator's weights subtracted from the b's (bhh1, bhh2, bhh3 at 1, 9, 12).
constexpr double Bhh1 = 0.244094488188976377952755905512e+00;
constexpr double Bhh2 = 0.733846688281611857341361741547e+00;
constexpr double Bhh3 = 0.220588235294117647058823529412e-01;

// The fifth-order estimator.
constexpr double Er1 = 0.1312004499419488073250102996e-01;
constexpr double Er6 = -0.1225156446376204440720569753e+01;
constexpr double Er7 = -0.4957589496572501915214079952e+00;
constexpr double Er8 = 0.1664377182454986536961530415e+01;
constexpr double Er9 = -0.3503288487499736816886487290e+00;
constexpr double Er10 = 0.3341791187130174790297318841e+00;
constexpr double Er11 = 0.8192320648511571246570742613e-01;
constexpr double Er12 = -0.2235530786388629525884427845e-01;

// The dense output's coefficients d<row><stage>, rows 4..7.
constexpr double D41 = -0.84289382761090128651353491142e+01;
constexpr double D46 = 0.56671495351937776962531783590e+00;
constexpr double D47 = -0.30689499459498916912797304727e+01;
constexpr double D48 = 0.23846676565120698287728149680e+01;
constexpr double D49 = 0.21170345824450282767155149946e+01;
constexpr double D410 = -0.87139158377797299206789907490e+00;
constexpr double D411 = 0.22404374302607882758541771650e+01;
constexpr double D412 = 0.63157877876946881815570249290e+00;
constexpr double D413 = -0.88990336451333310820698117400e-01;
constexpr double D414 = 0.18148505520854727256656404962e+02;
constexpr double D415 = -0.91946323924783554000451984436e+01;
constexpr double D416 = -0.44360363875948939664310572000e+01;
constexpr double D51 = 0.10427508642579134603413151009e+02;
constexpr double D56 = 0.24228349177525818288430175319e+03;
constexpr double D57 = 0.16520045171727028198505394887e+03;
constexpr double D58 = -0.37454675472269020279518312152e+03;
constexpr double D59 = -0.22113666853125306036270938578e+02;
constexpr double D510 = 0.77334326684722638389603898808e+01;
constexpr double D511 = -0.30674084731089398182061213626e+02;
constexpr double D512 = -0.93321305264302278729567221706e+01;
constexpr double D513 = 0.15697238121770843886131091075e+02;
constexpr double D514 = -0.31139403219565177677282850411e+02;
constexpr double D515 = -0.93529243588444783865713862664e+01;
constexpr double D516 = 0.35816841486394083752465898540e+02;
constexpr double D61 = 0.19985053242002433820987653617e+02;
constexpr double D66 = -0.38703730874935176555105901742e+03;
constexpr double D67 = -0.18917813819516756882830838328e+03;
constexpr double D68 = 0.52780815920542364900561016686e+03;
constexpr double D69 = -0.11573902539959630126141871134e+02;
constexpr double D610 = 0.68812326946963000169666922661e+01;
constexpr double D611 = -0.10006050966910838403183860980e+01;
constexpr double D612 = 0.77771377980534432092869265740e+00;
constexpr double D613 = -0.27782057523535084065932004339e+01;
constexpr double D614 = -0.60196695231264120758267380846e+02;
constexpr double D615 = 0.84320405506677161018159903784e+02;
constexpr double D616 = 0.11992291136182789328035130030e+02;
constexpr double D71 = -0.25693933462703749003312586129e+02;
constexpr double D76 = -0.15418974869023643374053993627e+03;
constexpr double D77 = -0.23152937917604549567536039109e+03;
constexpr double D78 = 0.35763911791061412378285349910e+03;
constexpr double D79 = 0.93405324183624310003907691704e+02;
constexpr double D710 = -0.37458323136451633156875139351e+02;
constexpr double D711 = 0.10409964950896230045147246184e+03;
constexpr double D712 = 0.29840293426660503123344363579e+02;
constexpr double D713 = -0.43533456590011143754432175058e+02;
constexpr double D714 = 0.96324553959188282948394950600e+02;
constexpr double D715 = -0.39177261675615439165231486172e+02;
constexpr double D716 = -0.14972683625798562581422125276e+03;

}  // namespace dop853

// The step control of dop853.f: the error as the root mean square of the component errors,
// each over atol + rtol * max(|y0|, |y1|).
struct Dop853Tolerances {
    double rtol = 1e-10;
    double atol = 0;  // in each component's own unit; a scale of 0 measures that error as it is
    double safety = 0.9;
    double minFactor = 0.333;  // the smallest and largest change of the step from one to the next
    double maxFactor = 6;
};

// DOP853 over a system `void operator()(double t, const State& y, State& dydt)` on the
// components First..Last of an array-like State (the others are left as they are). The
// system is kept by value; System() reaches it (a switch of the dynamics between steps, then
// Restart). A fault of the system (an exception) leaves through Step as it came.
template <class System, class State, int First, int Last>
class Dop853 {
public:
    explicit Dop853(System system, Dop853Tolerances tolerances = {}) : system_(system), tol_(tolerances) {}

    System& Sys() { return system_; }
    const System& Sys() const { return system_; }

    // Starts (or starts again) at (t, y): the derivative there is evaluated afresh. `step`
    // is the first step to try, signed.
    void Restart(double t, const State& y, double step) {
        t1_ = t;
        y1_ = y;
        Evaluate(t1_, y1_, k1_);
        // No step behind it: the interpolant's interval is the point itself.
        t0_ = t1_;
        y0_ = y1_;
        k0_ = k1_;
        hDone_ = 0;
        denseReady_ = false;
        h_ = step;
        rejectedLast_ = false;
        facOld_ = 1e-4;
    }

    // One accepted step from the present state, halving nothing by hand: the controller
    // shrinks a rejected try and tries again. The step never passes `limit` (signed time,
    // the infinity of the direction for none): the last one lands on it exactly.
    void Step(double limit = std::numeric_limits<double>::infinity()) {
        for (;;) {
            double h = h_;
            bool clipped = false;
            if ((h > 0 && t1_ + h >= limit) || (h < 0 && t1_ + h <= limit)) {
                h = limit - t1_;
                clipped = true;
            }
            if (h == 0 || t1_ + h == t1_) throw StepTooSmall{};
            const double err = Attempt(h);
            const double fac11 = std::sqrt(std::sqrt(std::sqrt(err)));  // err^(1/8), cheaper than pow
            // dop853.f's controller with beta = 0: h * err^(-1/8) * safety, within the bounds.
            double fac = std::clamp(fac11 / tol_.safety, 1 / tol_.maxFactor, 1 / tol_.minFactor);
            if (err <= 1) {
                facOld_ = std::max(err, 1e-4);
                Accept(h, clipped ? limit : t1_ + h);
                double next = h / fac;
                if (rejectedLast_) next = std::copysign(std::min(std::fabs(next), std::fabs(h)), h);
                rejectedLast_ = false;
                // A step cut short to land keeps the size it would have had.
                if (!(clipped && std::fabs(next) < std::fabs(h_))) h_ = next;
                ++steps_;
                return;
            }
            ++rejected_;
            rejectedLast_ = true;
            fac = std::min(1 / tol_.minFactor, fac11 / tol_.safety);
            h_ = h / fac;
        }
    }

    // A step of exactly h with no error control (for the order's tests).
    void FixedStep(double h) {
        Attempt(h);
        Accept(h, t1_ + h);
        ++steps_;
    }

    // Steps again from the last step's start to t inside it, with no error control (the
    // accepted step was longer, so this one is at least as good), and stops there: the state
    // at t at the step's own order, where the interpolant's is an order lower. The
    // derivative at t is left to Restart.
    const State& Land(double t) {
        t1_ = t0_;
        y1_ = y0_;
        k1_ = k0_;
        hDone_ = t - t0_;
        Attempt(hDone_);
        t1_ = t;
        y1_ = yNew_;
        denseReady_ = false;
        return y1_;
    }

    // The interval of the last accepted step: [T0(), T1()] (or the other way round).
    double T0() const { return t0_; }
    double T1() const { return t1_; }
    const State& Y0() const { return y0_; }
    const State& Y1() const { return y1_; }
    const State& F1() const { return k1_; }  // the derivative at (T1, Y1)
    double NextStep() const { return h_; }

    // The state at t inside the last accepted step, from its seventh-order interpolant;
    // the first call in a step spends the interpolant's three evaluations. Y0 and Y1
    // themselves at its ends.
    State Dense(double t) { return DenseOf(t, ~0u); }
    // Dense(t)'s components whose bit (1 << i) is set in `made`, the same bits; the others Y0's.
    State DenseOf(double t, unsigned made) {
        if (t == t1_) return y1_;
        if (t == t0_) return y0_;
        if (!denseReady_) MakeDense();
        const double s = (t - t0_) * perH_;
        const double s1 = 1 - s;
        State y = y0_;
        for (int i = First; i <= Last; ++i)
            if (made >> i & 1) y[i] = Interpolate(i, s, s1);
        return y;
    }
    // Of the last step's interpolant (made if it is not): whether component i is Y0's all
    // through it (its coefficients all zero), and a bound of |Dense(t)[i]| over the step,
    // |Y0| plus the coefficients' sizes (s and 1 - s lie in [0, 1]), rounding far inside it.
    bool DenseConstant(int i) {
        if (!denseReady_) MakeDense();
        for (int j = 1; j <= 7; ++j)
            if (r_[j][i] != 0) return false;
        return true;
    }
    double DenseBound(int i) {
        if (!denseReady_) MakeDense();
        double bound = std::fabs(y0_[i]);
        for (int j = 1; j <= 7; ++j) bound += std::fabs(r_[j][i]);
        return bound;
    }

    std::uint64_t Steps() const { return steps_; }
    std::uint64_t Rejected() const { return rejected_; }
    std::uint64_t Evaluations() const { return evaluations_; }

    struct StepTooSmall {};  // the step fell below what the time can tell apart

private:
    void Evaluate(double t, const State& y, State& dydt) {
        ++evaluations_;
        system_(t, y, dydt);
    }

    // The twelve stages from (t1_, y1_, k1_) over h into yNew_, kNew_; returns the error norm.
    double Attempt(double h) {
        using namespace dop853;
        const double t = t1_;
        const State& y = y1_;
        const State& f1 = k1_;
        auto stage = [&](State& out, double c, auto combine) {
            State arg = y;
            for (int i = First; i <= Last; ++i) arg[i] = y[i] + h * combine(i);
            Evaluate(t + c * h, arg, out);
        };
        stage(k2_, C2, [&](int i) { return A21 * f1[i]; });
        stage(k3_, C3, [&](int i) { return A31 * f1[i] + A32 * k2_[i]; });
        stage(k4_, C4, [&](int i) { return A41 * f1[i] + A43 * k3_[i]; });
        stage(k5_, C5, [&](int i) { return A51 * f1[i] + A53 * k3_[i] + A54 * k4_[i]; });
        stage(k6_, C6, [&](int i) { return A61 * f1[i] + A64 * k4_[i] + A65 * k5_[i]; });
        stage(k7_, C7, [&](int i) { return A71 * f1[i] + A74 * k4_[i] + A75 * k5_[i] + A76 * k6_[i]; });
        stage(k8_, C8, [&](int i) { return A81 * f1[i] + A84 * k4_[i] + A85 * k5_[i] + A86 * k6_[i] + A87 * k7_[i]; });
        stage(k9_, C9, [&](int i) {
            return A91 * f1[i] + A94 * k4_[i] + A95 * k5_[i] + A96 * k6_[i] + A97 * k7_[i] + A98 * k8_[i];
        });
        stage(k10_, C10, [&](int i) {
            return A101 * f1[i] + A104 * k4_[i] + A105 * k5_[i] + A106 * k6_[i] + A107 * k7_[i] + A108 * k8_[i] +
                   A109 * k9_[i];
        });
        stage(k11_, C11, [&](int i) {
            return A111 * f1[i] + A114 * k4_[i] + A115 * k5_[i] + A116 * k6_[i] + A117 * k7_[i] + A118 * k8_[i] +
                   A119 * k9_[i] + A1110 * k10_[i];
        });
        stage(k12_, 1.0, [&](int i) {
            return A121 * f1[i] + A124 * k4_[i] + A125 * k5_[i] + A126 * k6_[i] + A127 * k7_[i] + A128 * k8_[i] +
                   A129 * k9_[i] + A1210 * k10_[i] + A1211 * k11_[i];
        });
        State inc{};
        yNew_ = y;
        for (int i = First; i <= Last; ++i) {
            inc[i] = B1 * f1[i] + B6 * k6_[i] + B7 * k7_[i] + B8 * k8_[i] + B9 * k9_[i] + B10 * k10_[i] +
                     B11 * k11_[i] + B12 * k12_[i];
            yNew_[i] = y[i] + h * inc[i];
        }

        double err5 = 0, err3 = 0;
        for (int i = First; i <= Last; ++i) {
            double sk = tol_.atol + tol_.rtol * std::max(std::fabs(y[i]), std::fabs(yNew_[i]));
            if (!(sk > 0)) sk = 1;
            const double e3 = (inc[i] - Bhh1 * f1[i] - Bhh2 * k9_[i] - Bhh3 * k12_[i]) / sk;
            const double e5 = (Er1 * f1[i] + Er6 * k6_[i] + Er7 * k7_[i] + Er8 * k8_[i] + Er9 * k9_[i] +
                               Er10 * k10_[i] + Er11 * k11_[i] + Er12 * k12_[i]) /
                              sk;
            err3 += e3 * e3;
            err5 += e5 * e5;
        }
        double deno = err5 + 0.01 * err3;
        if (!(deno > 0)) deno = 1;
        constexpr int n = Last - First + 1;
        const double err = std::fabs(h) * err5 * std::sqrt(1 / (n * deno));
        if (!std::isfinite(err)) throw StepTooSmall{};
        return err;
    }

    // The new state's derivative, the next step's first stage (and the dense output's 13th).
    void Accept(double h, double tNew) {
        Evaluate(tNew, yNew_, kNew_);
        t0_ = t1_;
        y0_ = y1_;
        k0_ = k1_;
        hDone_ = h;
        t1_ = tNew;
        y1_ = yNew_;
        k1_ = kNew_;
        denseReady_ = false;
    }

    // The interpolant's coefficients of the last step: three more stages at c14..c16.
    void MakeDense() {
        using namespace dop853;
        const double h = hDone_;
        const State& y = y0_;
        const State& f1 = k0_;
        const State& f13 = k1_;
        State k14{}, k15{}, k16{}, arg = y;
        for (int i = First; i <= Last; ++i)
            arg[i] = y[i] + h * (A141 * f1[i] + A147 * k7_[i] + A148 * k8_[i] + A149 * k9_[i] + A1410 * k10_[i] +
                                 A1411 * k11_[i] + A1412 * k12_[i] + A1413 * f13[i]);
        Evaluate(t0_ + C14 * h, arg, k14);
        for (int i = First; i <= Last; ++i)
            arg[i] = y[i] + h * (A151 * f1[i] + A156 * k6_[i] + A157 * k7_[i] + A158 * k8_[i] + A1511 * k11_[i] +
                                 A1512 * k12_[i] + A1513 * f13[i] + A1514 * k14[i]);
        Evaluate(t0_ + C15 * h, arg, k15);
        for (int i = First; i <= Last; ++i)
            arg[i] = y[i] + h * (A161 * f1[i] + A166 * k6_[i] + A167 * k7_[i] + A168 * k8_[i] + A169 * k9_[i] +
                                 A1613 * f13[i] + A1614 * k14[i] + A1615 * k15[i]);
        Evaluate(t0_ + C16 * h, arg, k16);
        for (int i = First; i <= Last; ++i) {
            const double dy = y1_[i] - y[i];
            const double bspl = h * f1[i] - dy;
            r_[1][i] = dy;
            r_[2][i] = bspl;
            r_[3][i] = dy - h * f13[i] - bspl;
            r_[4][i] =
                h * (D41 * f1[i] + D46 * k6_[i] + D47 * k7_[i] + D48 * k8_[i] + D49 * k9_[i] + D410 * k10_[i] +
                     D411 * k11_[i] + D412 * k12_[i] + D413 * f13[i] + D414 * k14[i] + D415 * k15[i] + D416 * k16[i]);
            r_[5][i] =
                h * (D51 * f1[i] + D56 * k6_[i] + D57 * k7_[i] + D58 * k8_[i] + D59 * k9_[i] + D510 * k10_[i] +
                     D511 * k11_[i] + D512 * k12_[i] + D513 * f13[i] + D514 * k14[i] + D515 * k15[i] + D516 * k16[i]);
            r_[6][i] =
                h * (D61 * f1[i] + D66 * k6_[i] + D67 * k7_[i] + D68 * k8_[i] + D69 * k9_[i] + D610 * k10_[i] +
                     D611 * k11_[i] + D612 * k12_[i] + D613 * f13[i] + D614 * k14[i] + D615 * k15[i] + D616 * k16[i]);
            r_[7][i] =
                h * (D71 * f1[i] + D76 * k6_[i] + D77 * k7_[i] + D78 * k8_[i] + D79 * k9_[i] + D710 * k10_[i] +
                     D711 * k11_[i] + D712 * k12_[i] + D713 * f13[i] + D714 * k14[i] + D715 * k15[i] + D716 * k16[i]);
        }
        perH_ = 1 / h;
        denseReady_ = true;
    }

    double Interpolate(int i, double s, double s1) const {
        const double par = r_[4][i] + s * (r_[5][i] + s1 * (r_[6][i] + s * r_[7][i]));
        return y0_[i] + s * (r_[1][i] + s1 * (r_[2][i] + s * (r_[3][i] + s1 * par)));
    }

    System system_;
    Dop853Tolerances tol_;
    double t0_ = 0, t1_ = 0, hDone_ = 0, h_ = 0, facOld_ = 1e-4;
    double perH_ = 0;  // 1 / hDone_, for the interpolant
    bool rejectedLast_ = false, denseReady_ = false;
    State y0_{}, y1_{}, yNew_{};
    State k0_{}, k1_{}, kNew_{};  // derivatives at y0_, y1_ and the accepted try's new state
    State k2_{}, k3_{}, k4_{}, k5_{}, k6_{}, k7_{}, k8_{}, k9_{}, k10_{}, k11_{}, k12_{};
    std::array<State, 8> r_{};  // rcont1..rcont7 of the last step (index 0 unused)
    std::uint64_t steps_ = 0, rejected_ = 0, evaluations_ = 0;
};

}  // namespace sim
