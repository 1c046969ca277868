// Cost of one login's password check at the stored work factor.
#include "KVPasswordHash.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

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
    const double ms = double(timer.nsecsElapsed()) / 1e6 / rounds;
    std::printf("digest iterations: %d count\n", KVPasswordHash::iterations());
    std::printf("password check: %.1f ms\n", ms);
    std::printf("accepted checks: %d count\n", accepted);
    return accepted == rounds ? 0 : 1;
}
