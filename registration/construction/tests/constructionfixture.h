#pragma once

#include "../../tests/registrationfixture.h"

// The registration fixture with what construction works, investment projects
// and houses need: works types, states, uses of classes 200 and 300, project
// types under 2000 and 3000, contracting and settlement modes, permit issuers
// and approving bodies, levy templates, addresses, house types and a
// real-estate project with its houses.
struct ConstructionFixture : RegistrationFixture {
    bool setUp()
    {
        if (!RegistrationFixture::setUp())
            return false;
        db->exec(QStringLiteral(
            "insert into BM_GCLX (GCLXBM, GCLXDM, GCLX) values (1, '1', '总包'), (2, '2', '零星'), (3, '3', '分包');"
            "insert into BM_XMZT (XMZTBM, XMZTDM, XMZT) values (1, '1', '正常'), (4, '4', '删除');"
            "insert into BM_XMLB (XMLBBM, XMLBDM, XMLB) values (200, '200', '建筑'), (300, '300', '建设');"
            "insert into BM_XMYT (XMYTBM, XMYTDM, XMYT, XMLBBM) values (2001, '2001', '住宅', 200),"
            " (2009999, '2009999', '其他', 200), (3001, '3001', '工业', 300);"
            "insert into BM_XMLX (XMLXBM, XMLXDM, XMLX, XMLXBM_SJ) values (2010, '2010', '房建', 2000),"
            " (2020, '2020', '修缮', 2000), (3010, '3010', '新建', 3000);"
            "insert into BM_CBFS (CBFSBM, CBFSDM, CBFS) values (1, '1', '包工包料');"
            "insert into BM_BDS_JSFS (JSFSBM, JSFS) values (1, '按月'), (99, '其他');"
            "insert into BM_SPDWLX (SPDWLXBM, SPDWLXDM, SPDWLX) values (4, '4', '发改委'), (5, '5', '建管');"
            "insert into BDC_SPDW (DWBM, DWDM, DWMC, DWLXBM, SWJBM) values (41, '41', '市发改委', 4, 1),"
            " (51, '51', '市建管处', 5, 1);"
            "insert into bdc_xmmbdyb (SWJBM, XMLBBM, XMMBBM, XMMB, CZRQ, CZYBM, QYBJ) values"
            " (1, 200, 1, '建筑模板', 20240101, 1, 1), (1, 0, 3, '零星三', 20240101, 1, 1),"
            " (1, 0, 5, '零星五', 20240101, 1, 1), (1, 0, 6, '零星六', 20240101, 1, 1),"
            " (1, 0, 7, '停用七', 20240101, 1, 0);"
            "insert into BM_FCLX (FCLXBM, FCLXDM, FCLX) values (1, '1', '住宅'), (2, '2', '商铺');"
            "insert into BM_DZ (DZBM, DZ, DZCJBM, DZBM_SJ, ZDCBJ, CJBJ) values (11, '一号楼', 1, 0, 1, 1),"
            " (12, '二号楼', 1, 0, 1, 1);"
            "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, XMDZ, XMLXBM, XMZTBM, QYNM_KFDW, XMYTBM, CZFPBM, JZMJ, CZRQ,"
            " CZYBM, CSBJ) values ('01P', '花园', '三路', 1001, 1, 'OWN', 5, 1, 1000, 20240101, 1, 2)"));
        return true;
    }
};
