// quarvel_benchgen: writes the synthetic ERP of a size and seed as CSV files and a load
// script for the mariadb client (LOAD DATA LOCAL INFILE).
#include "SyntheticErp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Turns the command line into a size and a seed, has the generator write its files to the output
// folder, and prints its summary lines on stdout. The named size is looked up first, and --members
// and --orders then replace single fields of it. The exit code tells a script what happened: 2 for
// a bad command line, 1 when writing failed, 0 on success.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a synthetic ERP for the benchmarks: CSV files and load.sql."));
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("size"), QStringLiteral("S, M or L."), QStringLiteral("size"), QStringLiteral("S")});
    parser.addOption(
        {QStringLiteral("members"), QStringLiteral("Members, instead of the size's."), QStringLiteral("n")});
    parser.addOption(
        {QStringLiteral("orders"), QStringLiteral("Walked orders, instead of the size's."), QStringLiteral("k")});
    parser.addOption(
        {QStringLiteral("seed"), QStringLiteral("Seed of the data."), QStringLiteral("seed"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Output folder."), QStringLiteral("dir")});
    parser.process(app);

    QTextStream err(stderr);
    SyntheticErp::Size size;
    if (!SyntheticErp::sizeByName(parser.value(QStringLiteral("size")), size)) {
        err << "unknown size \"" << parser.value(QStringLiteral("size")) << "\": use S, M or L\n";
        return 2;
    }
    // One flag runs through the three conversions, and each is tried only while it is still true.
    // With --members 12x the first conversion clears it, --orders is skipped, the seed becomes 0
    // without being parsed, and the usage text follows.
    bool ok = true;
    if (parser.isSet(QStringLiteral("members")))
        size.members = parser.value(QStringLiteral("members")).toLongLong(&ok);
    if (ok && parser.isSet(QStringLiteral("orders")))
        size.orders = parser.value(QStringLiteral("orders")).toLongLong(&ok);
    const quint64 seed = ok ? parser.value(QStringLiteral("seed")).toULongLong(&ok) : 0;
    // --out has no default, so leaving it out gives an empty value and ends here before anything
    // is generated.
    if (!ok || parser.value(QStringLiteral("out")).isEmpty()) {
        err << "usage: quarvel_benchgen --out DIR [--size S|M|L] [--seed N] [--members N] [--orders K]\n";
        return 2;
    }

    SyntheticErp erp(size, seed);
    if (!erp.write(parser.value(QStringLiteral("out")))) {
        err << erp.error() << '\n';
        return 1;
    }
    QTextStream out(stdout);
    for (const QString& line : erp.summary())
        out << line << '\n';
    return 0;
}
