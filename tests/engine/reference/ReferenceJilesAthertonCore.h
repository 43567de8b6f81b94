#pragma once

// The Jiles-Atherton core written the plain way: every Langevin value straight from the
// library's tanh and sinh, every slope evaluated on its own. It is the yardstick that the
// engine's own core is measured against, so it must keep computing the same model when the
// engine is made faster, and is not to be optimised.
struct ReferenceJilesAthertonCore
{
    float ms = 550000.0f;
    float a = 30.0f;
    float alpha = 1e-4f;
    float k = 50.0f;
    float c = 0.85f;

    double m = 0.0;
    double mNew = 0.0;
    double mPrev = 0.0;
    double h = 0.0;
    double hNew = 0.0;
    double cachedSlope = 0.0;
    int cachedDirection = 0;
    int direction = 1;

    double slope (double mag, double field, int d) const;

    // Newton's method on the implicit trapezoidal step; a step it cannot be trusted with is
    // solved again in 16 equal sub-steps of the field change.
    double step (double hn);
    void commit();
    void clearHistory();

private:
    bool newtonStep (double hn);
};

double referenceLossTerm (double eddyCoefficient, double excessCoefficient, double x);
