/*
 * Builds the database and program state the registration tests run against. A test class holds one
 * fixture and calls setUp from initTestCase, so its test functions share the same rows and must
 * tidy up what they add. The steps depend on each other: the connection settings are exported
 * before the data module is made and the servers are connected.
 */
#pragma once

#include <memory>

#include <QTemporaryDir>

#include "datamodule.h"
#include "globals.h"
#include "testdatabase.h"

// The registration tests' unit: code tables, approving units, the own
// enterprise ("OWN", kind 5) and a walk-in account ("W001", kind 1).
struct RegistrationFixture {
    // Members are destroyed in reverse order, so the data module goes before the database it is
    // connected to.
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDM> dm;
    QTemporaryDir programDir;

    bool setUp()
    {
        InitProgramDir(programDir.path());
        db = std::make_unique<TestDatabase>();
        // A false return lets the caller's QVERIFY stop the test before any row is needed.
        if (!db->ok())
            return false;
        // Fills the program's global host, port and name with those of the test database.
        db->exportToProgram(DbHost, DbPort, DbName);
        dm = std::make_unique<TDM>();
        if (!ConnectAllServers())
            return false;
        OperatorId = QStringLiteral("7");
        db->exec(QStringLiteral(
            "insert into BM_QYZCLX (ZCLXBM, ZCLX) values (110, '国有企业'), (170, '私营企业');"
            "insert into BM_CZFPB (CZFPBM, CZFP) values (1, '市本级'), (2, '开发区');"
            "insert into BM_BDCKFZZ (BDCKFZZBM, BDCKFZZDM, BDCKFZZ) values (0, '0', '无资质'), (1, '1', '一级');"
            "insert into BM_JAZZB (JAZZBM, JAZZ) values (1, '特级'), (2, '二级');"
            "insert into BM_SPDWLX (SPDWLXBM, SPDWLXDM, SPDWLX) values (3, '3', '国土'), (6, '6', '建委'), (7, '7', '建设局');"
            "insert into BDC_SPDW (DWBM, DWDM, DWMC, DWLXBM, SWJBM) values (31, '31', '市国土局', 3, 1),"
            " (61, '61', '市建委', 6, 1), (71, '71', '市建设局', 7, 1);"
            "insert into BM_TDDJ (TDDJBM, TDDJDM, TDDJ, DE) values (1, '1', '一级地', 10);"
            "insert into BM_HDFS (HDFSBM, HDFSDM, HDFS) values (401, '401', '出让'), (402, '402', '划拨');"
            "insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, DYQYNM, QYMC, DJZCLXBM, DZ, DEQYBJ, LXDH, CZFPBM, MZHBJ, SWBMBM, CSBJ)"
            " values ('OWN', 'N-OWN', 'D-OWN', 'OWN', '本单位', 110, '一路', 0, '111', 1, 5, 9, 1),"
            " ('W001', 'N-W1', 'D-W1', 'W001', '门征户甲', 170, '二路', 1, '222', 2, 1, 8, 1)"));
        return true;
    }
};
