// transfer_cli ARGS: the command line's import and export on their own, with no display.
#include "transfer/transfer_command.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return cw::runTransferCommand(QCoreApplication::arguments().mid(1), out, err);
}
