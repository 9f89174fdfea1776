/*
 * Reads a test series, its runs and their load samples through TIBQuery wrappers, each statement
 * in a transaction of its own that is committed once its rows are read. The small statements go
 * through select(), which hands the opened query to a callback. readRuns() instead streams the
 * joined runs-and-samples rows, gathering consecutive rows of one run in a RawRun and closing it
 * when the run id changes. runs() and run() read samples first, then addTrace() fills operator and
 * seal when trace records exist. checkSchema() throws unless all five expected tables are found.
 */
#include "results/TSeriesReader.h"

#include "core/Exception.h"
#include "db/FbApi.h"
#include "db/TIBDatabase.h"
#include "db/TIBQuery.h"
#include "db/TIBTransaction.h"
#include "db/TTrace.h"

#include <algorithm>

namespace {

const QString kSchemaCheck =
    QStringLiteral("select count(*) from rdb$relations where rdb$relation_name in "
                   "('MES', 'MES_DE', 'MES_GROUP', 'MULTIPLIER', 'OBEKT')");

// The left joins keep the series when its multiplier or object row is missing; those columns come
// back null, so MULTI yields an empty optional.
const QString kSeries =
    QStringLiteral("select g.mes_group_id, g.date_effect, g.komentar, m.ime as type_name, m.multi, "
                   "o.ime as obekt_name from mes_group g "
                   "left join multiplier m on m.multiplier_id = g.multiplier_id "
                   "left join obekt o on o.obekt_id = g.obekt_id where g.mes_group_id = :id");

// Runs and their samples in one pass: a run without samples still gives one row.
const QString kRunsSelect =
    QStringLiteral("select m.mes_id, m.dt_start, m.dev_id, d.dev_id as sample_dev, d.mes_value, "
                   "d.date_effect, d.speed from mes m left join mes_de d on d.mes_id = m.mes_id ");
// Ordering by mes_id keeps each run's rows consecutive, which readRuns needs to group them;
// mes_de_id then orders samples within a run, giving finish its k-th load to k-th deformation
// pairing.
const QString kSeriesRuns =
    kRunsSelect + QStringLiteral("where m.mes_group_id = :id order by m.mes_id, d.mes_de_id");
const QString kOneRun = kRunsSelect + QStringLiteral("where m.mes_id = :id order by d.mes_de_id");

// The operator and seal of the runs, from the trace records when the database keeps them.
const QString kTraceSelect =
    QStringLiteral("select m.mes_id, c.operator_login, c.seal from mes m join run_context c on "
                   "c.mes_id = m.mes_id ");
// An inner join: a run without a run_context row keeps its operator and seal as they were.
const QString kSeriesTrace = kTraceSelect + QStringLiteral("where m.mes_group_id = :id");
const QString kRunTrace = kTraceSelect + QStringLiteral("where m.mes_id = :id");

// Must equal the number of names listed in kSchemaCheck.
constexpr int kNumberOfTables = 5;

std::optional<double> optionalDouble(const QVariant& v) {
    return v.isNull() ? std::nullopt : std::optional(v.toDouble());
}

// Columns of the runs statement, in its order.
enum RunColumn { cId, cStart, cDev, cSampleDev, cValue, cWhen, cSpeed };

// A run's loads and deformations as read, before they are paired. Each row
// is read in place: a long run is held as its loads alone, never as rows.
struct RawRun {
    TRunSamples run;
    // Timestamps are kept absolute here and made relative to the first load only in finish.
    std::vector<std::pair<qint64, TLoadSample>> loads; // ms since the epoch
    std::vector<double> deformations;

    // A null value or time drops the row, including the single row a run without samples gets from
    // the left join, so such a run ends with no loads.
    void add(const TIBRow& r) {
        if (r.isNull(cValue) || r.isNull(cWhen))
            return;
        if (!r.isNull(cSampleDev) && r.number(cSampleDev) == 3) {
            deformations.push_back(r.number(cValue));
            return;
        }
        TLoadSample s;
        s.kn = r.number(cValue);
        if (!r.isNull(cSpeed))
            s.speed = r.number(cSpeed);
        // A null speed leaves the sample's default speed.
        loads.emplace_back(fb::timestampMs(r.timestamp(cWhen)), s);
    }

    // The k-th load of a frame run goes with its k-th deformation.
    TRunSamples finish() {
        TRunSamples out = run;
        out.loads.reserve(loads.size());
        for (std::size_t k = 0; k < loads.size(); ++k) {
            TLoadSample s = loads[k].second;
            // Loads at 1000, 1250 and 1600 ms become 0, 250 and 600; loads past the last
            // deformation keep the default mm, and surplus deformations are dropped.
            s.ms = loads[k].first - loads.front().first;
            if (run.isFrame() && k < deformations.size())
                s.mm = deformations[k];
            out.loads.push_back(s);
        }
        return out;
    }
};

} // namespace

// Only a reference is kept: the database must outlive the reader.
TSeriesReader::TSeriesReader(TIBDatabase& db) : m_db(db) {}

namespace {

// Runs one statement with its ":id" in a transaction of its own and hands
// the rows to `read`.
template <typename Read>
auto select(TIBDatabase& db, const QString& sql, std::optional<int> id, Read&& read) {
    TIBTransaction tr(db);
    TIBQuery q(db, tr);
    q.setSQL(sql);
    // An empty id binds nothing, for statements without ":id" such as the schema check.
    if (id)
        q.ParamByName("id", *id);
    q.Open();
    auto out = read(q);
    tr.Commit();
    return out;
}

TSeriesDetails seriesInfo(const TIBQuery& q) {
    TSeriesDetails s;
    s.id = q.FieldByName("MES_GROUP_ID").toInt();
    s.date = q.FieldByName("DATE_EFFECT").toDateTime();
    s.comment = q.FieldByName("KOMENTAR").toString();
    s.specimenType = q.FieldByName("TYPE_NAME").toString();
    s.multiplier = optionalDouble(q.FieldByName("MULTI"));
    s.object = q.FieldByName("OBEKT_NAME").toString();
    return s;
}

} // namespace

void TSeriesReader::checkSchema() {
    // No row at all counts as zero tables.
    const int tables = select(m_db, kSchemaCheck, std::nullopt, [](const TIBQuery& q) {
        return q.RecordCount() ? q.Value(0, 0).toInt() : 0;
    });
    // Any other count, such as 3 when two tables are missing, throws with the database name in the
    // message.
    if (tables != kNumberOfTables)
        throw Exception(QStringLiteral("Базата данни %1 не е на prjNUV (липсват таблиците на "
                                       "измерванията)")
                            .arg(m_db.DatabaseName));
}

std::optional<TSeriesDetails> TSeriesReader::series(int id) {
    return select(m_db, kSeries, id, [](const TIBQuery& q) {
        return q.RecordCount() ? std::optional(seriesInfo(q)) : std::nullopt;
    });
}

std::vector<TRunSamples> TSeriesReader::runs(int seriesId) {
    auto out = readRuns(kSeriesRuns, seriesId);
    addTrace(out, kSeriesTrace, seriesId);
    return out;
}

std::optional<TRunSamples> TSeriesReader::run(int runId) {
    // The trace is read after the samples, in a second transaction.
    auto out = readRuns(kOneRun, runId);
    addTrace(out, kRunTrace, runId);
    // kOneRun selects one mes_id, so there is at most one run.
    return out.empty() ? std::nullopt : std::optional(out.front());
}

void TSeriesReader::addTrace(std::vector<TRunSamples>& runs, const QString& sql, int id) {
    // Skipped when no run was read, saving a statement, or when the database keeps no trace
    // records.
    if (runs.empty() || !TTrace::present(m_db))
        return;
    select(m_db, sql, id, [&runs](const TIBQuery& q) {
        for (int row = 0; row < q.RecordCount(); ++row) {
            const int run = q.Value(row, 0).toInt();
            // Each trace row searches all runs; rows for runs not read are skipped, and a later
            // row for the same run overwrites an earlier one.
            const auto it = std::find_if(runs.begin(), runs.end(),
                                         [run](const TRunSamples& r) { return r.id == run; });
            if (it == runs.end())
                continue;
            it->operatorLogin = q.Value(row, 1).toString().trimmed();
            it->seal = q.Value(row, 2).toString().trimmed();
        }
        // The value is discarded; select needs the callback to return one.
        return 0;
    });
}

std::vector<TRunSamples> TSeriesReader::readRuns(const QString& sql, int id) {
    TIBTransaction tr(m_db);
    TIBQuery q(m_db, tr);
    q.setSQL(sql);
    q.ParamByName("id", id);
    std::vector<TRunSamples> out;
    // The run being gathered; ids 7, 7, 8 start run 7, add to it, then finish it and start run 8.
    std::optional<RawRun> raw;
    q.Stream([&](const TIBRow& r) {
        const int run = int(r.number(cId));
        if (!raw || raw->run.id != run) {
            if (raw)
                out.push_back(raw->finish());
            raw.emplace();
            raw->run.id = run;
            raw->run.started = r.value(cStart).toDateTime();
            // A null device is stored as 0.
            raw->run.device = r.isNull(cDev) ? 0 : int(r.number(cDev));
        }
        raw->add(r);
    });
    // The last run has no following row to close it.
    if (raw)
        out.push_back(raw->finish());
    tr.Commit();
    return out;
}
