// Cost of one login's password check at the stored work factor.
#include "KVPasswordHash.h"
#include "BenchFigure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

// Hashes a password once, outside the clock, and reports the mean time of five checks against that
// stored hash. The run fails unless all five accept the password.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString stored = KVPasswordHash::hash(QStringLiteral("secret1"));
    const int rounds = 5;
    QElapsedTimer timer;
    timer.start();
    int accepted = 0;
    for (int i = 0; i < rounds; ++i)
        accepted += KVPasswordHash::verify(QStringLiteral("secret1"), stored) ? 1 : 0;
    // Nanoseconds to milliseconds, then divided by the rounds to give the cost of one check.
    const double ms = double(timer.nsecsElapsed()) / 1e6 / rounds;
    // The wrong password is tried only after the time is taken. It catches a check that accepts
    // everything, which the count alone would not show.
    BenchFigure::require(accepted == rounds && !KVPasswordHash::verify(QStringLiteral("secret2"),
                                                                       stored),
                         "%d of %d checks accepted the password", accepted, rounds);
    BenchFigure::print(QStringLiteral("digest iterations"),
                       double(KVPasswordHash::iterations()), "count", BenchFigure::Kind::Other, 0);
    // A deliberate cost of the password digest, not a wait to bring down.
    BenchFigure::print(QStringLiteral("password check"), ms, "ms", BenchFigure::Kind::Other, 1);
    BenchFigure::print(QStringLiteral("accepted checks"),
                       double(accepted), "count", BenchFigure::Kind::Other, 0);
    return 0;
}
