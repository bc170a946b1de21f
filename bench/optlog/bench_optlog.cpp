// The designer's exit write on a run log of 100,000 Items (load, append one
// Item, write beside and rename, under the lock file), next to a plain copy of
// the same file as the baseline.
//   bench_optlog [items]

#include <cstdio>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "benchfigures.h"
#include "operationlog.h"

int main(int argc, char **argv)
{
    const int items = bench::sizeArgument(argc, argv, 100000, "Items");
    QTemporaryDir dir;
    const QString log = dir.filePath("OptInfo.log");
    {
        QByteArray text = "<OptInfo MAC=\"AA-BB-CC-DD-EE-FF\">\r\n";
        for (int i = 0; i < items; ++i)
            text += "<Item OptID=\"20261217093015\" StartTime=\"2026-12-17 08:00:00\" "
                    "EndTime=\"2026-12-17 09:30:15\" Flag=\"0\"/>\r\n";
        text += "</OptInfo>\r\n";
        QFile f(log);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return 1;
    }
    const int runs = 5;
    QElapsedTimer clock;

    clock.start();
    for (int i = 0; i < runs; ++i) {
        QFile::remove(dir.filePath("copy.log"));
        QFile::copy(log, dir.filePath("copy.log"));
    }
    const double copyMs = double(clock.nsecsElapsed()) / 1e6 / runs;

    clock.restart();
    for (int i = 0; i < runs; ++i)
        WriteOperationLogFile(dir.path(), {"AA-BB-CC-DD-EE-FF", "20261217100000", "2026-12-17 08:00:00",
                                           "2026-12-17 10:00:00"});
    const double writeMs = double(clock.nsecsElapsed()) / 1e6 / runs;

    std::printf("run log of %lld bytes, %d Items; the exit write of one Item next to a plain copy of the file\n",
                static_cast<long long>(QFile(log).size()), items);
    bench::printRatio("exit write", writeMs, copyMs, 0);
    return 0;
}
