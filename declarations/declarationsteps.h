#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include "mysqlquery.h"
#include "publicfunctions.h"

// The declaration's numbered SQL steps: each is sent as "set names gbk;"
// followed by its text on one query of the select connection, with the run's
// parameters bound, and a failure is reported by the step's number.

struct StepFailed {
    int step;
    QString text;  // the database error with the statement
};

class DeclarationStepRunner {
public:
    using Params = QList<QPair<QString, QVariant>>;

    DeclarationStepRunner(TMySQLServer *server, const Params &params) : q_(server), params_(params) {}

    // Throw StepFailed.
    void exec(int step, const QString &sql, const Params &extra = {}) { run(step, sql, extra, false); }
    TMySQLQuery &open(int step, const QString &sql)
    {
        run(step, sql, {}, true);
        return q_;
    }

private:
    void run(int step, const QString &sql, const Params &extra, bool rows)
    {
        const QString text = QStringLiteral("set names gbk;") + sql;
        try {
            q_.SetSQL(text);
            for (const auto &[name, value] : params_)
                q_.SetParam(name, value);
            for (const auto &[name, value] : extra)
                q_.SetParam(name, value);
            if (rows)
                q_.Open();
            else
                q_.ExecSQL();
        } catch (const DbError &e) {
            throw StepFailed{step, SqlErrorText(e.Number(), e.Message(), text)};
        }
    }

    TMySQLQuery q_;
    Params params_;
};
