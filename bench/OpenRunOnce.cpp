// The review as one process: the window opened on a run's series, "Покажи"
// pressed, the chart painted, the window closed; to be timed as a whole
// beside bench_raw_fetch.
//   bench_open_run DATABASE SERIES
#include "core/AppPaths.h"
#include "db/dmmainU.h"
#include "review/TfrmViewer.h"

#include <QApplication>
#include <QChartView>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_open_run DATABASE SERIES\n");
        return 2;
    }
    QTemporaryDir dir;
    TdmMain dm;
    dm.dbNUV.DatabaseName = QString::fromLocal8Bit(argv[1]);
    dm.dbNUV.Open();
    TfrmViewer w(AppPaths::in(dir.path()), dm);
    w.show();
    auto* series = w.findChild<QLineEdit*>(QStringLiteral("edNomer"));
    series->setText(QString::fromLocal8Bit(argv[2]));
    emit series->textEdited(series->text());
    w.Button1Click();
    w.findChild<QChartView*>(QStringLiteral("DBChart1"))->viewport()->repaint();
    std::printf("%d runs listed\n", w.qryRes.RecordCount());
    return 0;
}
