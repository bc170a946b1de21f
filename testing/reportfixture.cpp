#include "reportfixture.h"

// Every column that a report shows holds a value of its own, so that a
// figure added twice, or a label put on the wrong row, reads differently on
// paper: receipts of two lines, a void receipt and a payment voucher between
// valid ones, a summary payment document; withheld lines with YZSJ unlike KJS; invoices of both kinds,
// normal, void and pre-sale; an issuer's stock with issues, returns and
// write-offs beside a warehouse write-off; a declaration over two projects with
// YJS unlike YZSJ and its collection lines, and a supplementary entry.
const char *const kReportFixture =
    "insert into BDC_SWDJZB (QYNM, NSRSBH, QYID, QYMC, DZ, MZHBJ, DJZCLXBM, CZFPBM) values "
    "('Q0', 'N0', 'E0', '本单位', '一街', 5, 1, 1), ('E1', 'N1', 'E1', '甲公司', '二街', 0, 1, 1),"
    " ('W1', 'N9', 'W1', '门征户', '四街', 1, 1, 1);"
    "insert into BM_ZSPM (ZSPMBM, ZSPM) values (1020000, '营业税'), (1020900, '销售不动产'), (1020401, '建筑业'),"
    " (1150000, '城镇土地使用税'), (1150001, '土地使用税');"
    "insert into BM_CZY (CZYID, CZYNAME) values (7, '张开票'), (8, '李开票');"
    "insert into BM_PJBM (PJLX, PJBM, PJMC) values (2, 201, '通用完税证'), (1, 101, '不动产统一发票');"
    // the receipts' series: the stock reports print its text, not its code
    "insert into BM_PZZGB (PJLXBM, PJBM, PJZGBM, PJZGMC) values (2, 201, 1, '演地完电');"
    // receipts: 5001 of two lines, 5002 of a walk-in payer, 5003 void, 5004 a
    // payment voucher
    "insert into BDC_KP (KPXH, SPH, PZBM, ZGBM, YHBM, YHZH, KPRQ, KPSJ, KPJE, CZRQ, QYNM, SBH, XH, ZT, CZYBM_KPY) values "
    "(1, 5001, 201, 1, 0, 0, 20261205, 1, 30.00, 20261201, 'E1', 11, 1, 0, 7),"
    "(2, 5001, 201, 1, 0, 0, 20261205, 1, 17.00, 20261201, 'E1', 11, 2, 0, 7),"
    "(1, 5002, 201, 1, 0, 0, 20261206, 1, 41.00, 20261202, 'W1', 12, 1, 0, 7),"
    "(1, 5003, 201, 1, 0, 0, 20261207, 1, 53.00, 20261203, 'E1', 13, 1, 1, 7),"
    "(1, 5004, 201, 1, 0, 0, 20261208, 1, 67.00, 20261204, 'E1', 14, 1, 2, 7),"
    // a summary payment document over 5001's first line, accepted by the
    // bureau (ZT 0): a receipt row to the tables, but no receipt
    "(1, 7001, 99999, 1000000000, 0, 0, 20261205, 1, 30.00, 20261205, 'Q0', 21, 1, 0, 7);"
    "insert into BDC_ZSQK_MZ (CZRQ, QYNM, SBH, CZYBM, ZJLXBM, ZJH, NSHMC, NSHDZ) values "
    "(20261202, 'W1', 12, 7, 1, '110101', '王小二', '五街');"
    "insert into BDC_ZSQK (CZRQ, QYNM, SBH, XH, CZYBM, DJZCLXBM, CZFPBM, SSQSRQ, SSZZRQ, ZSPMBM, YSJCBM, YSSR, SL,"
    " YJS, YZSJ, KPJE, KPRQ) values "
    "(20261201, 'E1', 11, 1, 7, 1, 1, 20261101, 20261130, 1020900, 31, 1000.00, 0.03, 0, 30.00, 47.00, 20261205),"
    "(20261201, 'E1', 11, 2, 7, 1, 1, 20261101, 20261130, 1150001, 31, 300.00, 0.056667, 0, 17.00, 47.00, 20261205),"
    "(20261202, 'W1', 12, 1, 7, 1, 1, 20261101, 20261130, 1020900, 31, 820.00, 0.05, 0, 41.00, 41.00, 20261206),"
    "(20261203, 'E1', 13, 1, 7, 1, 1, 20261101, 20261130, 1020900, 31, 1060.00, 0.05, 0, 53.00, 53.00, 20261207),"
    "(20261204, 'E1', 14, 1, 7, 1, 1, 20261101, 20261130, 1150001, 31, 670.00, 0.1, 0, 67.00, 67.00, 20261208),"
    "(20261205, 'Q0', 21, 1, 7, 0, 0, 20261101, 20261130, 1020900, 31, 0, 0, 0, 30.00, 30.00, 20261205);"
    // withheld lines: 6001 of two lines, 6002, 6003 void
    "insert into BDC_KJBGB (SPH, PZBM, ZGBM, XH, ZSPMBM, SSQSRQ, SSZZRQ, KPRQ, CZYBM, NSRSBH, NSRMC, YSJCBM, YSSR,"
    " SL, YZSJ, KJS, FBGCNM, ZBGCNM, ZT) values "
    "(6001, 201, 1, 1, 1020401, 20261101, 20261130, 20261209, 7, 'N1', '甲公司', 31, 500.00, 0.03, 15.00, 4.00, 'a', 'b', 0),"
    "(6001, 201, 1, 2, 1020401, 20261101, 20261130, 20261209, 7, 'N1', '甲公司', 31, 700.00, 0.03, 21.00, 6.00, 'a', 'b', 0),"
    "(6002, 201, 1, 1, 1150001, 20261101, 20261130, 20261210, 7, 'N1', '甲公司', 31, 900.00, 0.03, 27.00, 8.00, 'a', 'b', 0),"
    "(6003, 201, 1, 1, 1150001, 20261101, 20261130, 20261211, 7, 'N1', '甲公司', 31, 1100.00, 0.03, 33.00, 9.00, 'a', 'b', 1);"
    // invoices: real estate 1 (two lines), 2 void, 3 pre-sale; construction 10, 11 void
    "insert into FP_BDC_ZB (FPHM, FPBM, ZGBM, XMLB, ZFBJ, BLBJ, CZRQ, czybm) values "
    "(1, 101, 7, 100, 0, 0, 20261210, '7'), (2, 101, 7, 100, 1, 0, 20261210, '7'), (3, 101, 7, 100, 2, 0, 20261210, '7'),"
    "(10, 101, 7, 200, 0, 0, 20261211, '7'), (11, 101, 7, 200, 1, 0, 20261211, '7');"
    "insert into FP_BDC_PMMX (FPHM, FPBM, ZGBM, XH, xmnm, JE) values "
    "(1, 101, 7, 1, 'P1', 100.00), (1, 101, 7, 2, 'P1', 23.00), (2, 101, 7, 1, 'P1', 45.00), (3, 101, 7, 1, 'P1', 67.00),"
    "(10, 101, 7, 1, 'J1', 89.00), (11, 101, 7, 1, 'J1', 12.00);"
    // issuers' stock and the journal: issues (4), a return (5), write-offs of
    // used numbers (6), a warehouse write-off (2, KPYBM its store) and an intake (1)
    "insert into BDC_PJDT (KPYBM, PJLX, PJBM, ZGBM, QSHM, DQSYHM, ZZHM) values "
    "(7, 2, 201, 1, 1001, 1006, 1050), (8, 2, 201, 1, 2001, 2003, 2019);"
    "insert into BDC_PJJC (CKBM, CKLX, PJLX, PJBM, ZGBM, QSHM, JCSJ, ZZHM, CZYBM, CZSJ) values "
    "(10, 1, 2, 201, 1, 4001, 100, 4100, 1, 20261206);"
    "insert into BDC_PJZJMXB (PZHM, XH, PJLXBM, PJBM, ZGBM, PJSL, QSHM, ZZHM, CZLX, CZYBM, CZSJ, KPYBM) values "
    "(1, 1, 2, 201, 1, 50, 1001, 1050, 4, 1, 20261201, 7), (2, 1, 2, 201, 1, 20, 2001, 2020, 4, 1, 20261202, 8),"
    "(3, 1, 2, 201, 1, 1, 2020, 2020, 5, 1, 20261203, 8), (4, 1, 2, 201, 1, 5, 1001, 1005, 6, 1, 20261204, 7),"
    "(5, 1, 2, 201, 1, 2, 2001, 2002, 6, 1, 20261204, 8), (6, 1, 2, 201, 1, 30, 3001, 3030, 2, 1, 20261205, 1),"
    "(7, 1, 2, 201, 1, 100, 4001, 4100, 1, 1, 20261206, null);"
    // projects with every registered column filled
    "insert into BDC_BDCXMDJB (BDCXMNM, BDCXMMC, XMDZ, QYNM_KFDW, XMLXR, LXRDH, GHXKZHM, SSXKZBH, ZTZ, GCZZJ, JZMJ,"
    " KSMJ, KZSJ, YJJGSJ) values ('P1', '滨江花园', '江边路1号', 'Q0', '王五', '5551', 'GH-11', 'XS-22', 9100000.00,"
    " 8200000.00, 7300.5000, 6400.2500, 20250101, 20271231);"
    "insert into BDC_JZXMDJB (JZXMNM, JZXMMC, DZ, JSDW, SGDW, NSRSBH_SGDW, SGZBH, XMYS, JZMJ, JGGCJK, KGSJ, JGSJ) values "
    "('J1', '大桥工程', '河西', '建设甲', '施工乙', 'N77', 'SG-33', 5400000.00, 3100.7500, 4300000.00, 20250301, 20270630);"
    "insert into BDC_JSXMDJB (JSXMNM, JSXMMC, SGDZ, JSDW, JSDWLXR, JSDWLXDH, PZWH, PZRQ, ZXMYS, ZXMJS, JZMJ, KGSJ, JHJGSJ)"
    " values ('S1', '新城建设', '城东', '建设丙', '赵六', '5552', 'PZ-44', 20240808, 6600000.00, 6500000.00, 2900.1250,"
    " 20240901, 20281130);"
    // the declaration of 2026-12-01 (serial 3) over P1 and J1, its collection
    // lines per tax, and the supplementary entry of 2026-12-10
    "insert into ZS_BDC_FXMNSMX (CZRQ, CZYBM, SBH, XH, XMLB, XMNM, ZSPMBM, DKDJBM, YSSR, ZZL, SL, YJS, YZSJ, CZRQ_ZS,"
    " QYNM_ZS, SBH_ZS, XH_ZS, JSBJ, BLBJ) values "
    "(20261201, 7, '1', 1, 100, 'P1', 1020900, 2, 1000.00, 0, 0.05, 7.00, 50.00, 20261201, 'Q0', '3', 1, 0, 0),"
    "(20261201, 7, '1', 2, 200, 'J1', 1020401, 2, 2000.00, 0, 0.03, 11.00, 60.00, 20261201, 'Q0', '3', 1, 0, 0),"
    "(20261201, 7, '1', 3, 100, 'P1', 1150001, 2, 300.00, 0, 3, 13.00, 900.00, 20261201, 'Q0', '3', 2, 0, 0),"
    "(20261210, 7, '2', 1, 100, 'P1', 1020900, 2, 400.00, 0, 0.05, 3.00, 20.00, 20261210, 'Q0', '9', 1, 0, 1),"
    "(20261210, 7, '2', 2, 200, 'J1', 1020401, 2, 500.00, 0, 0.03, 2.00, 15.00, 20261210, 'Q0', '9', 1, 0, 1);"
    "insert into BDC_ZSQK (CZRQ, QYNM, SBH, XH, CZYBM, DJZCLXBM, CZFPBM, SSQSRQ, SSZZRQ, ZSPMBM, YSJCBM, YSSR, SL,"
    " YJS, YZSJ, KPS, KPRQ) values "
    "(20261201, 'Q0', 3, 1, 7, 1, 1, 20261101, 20261130, 1020000, 31, 3000.00, 0, 18.00, 110.00, 110.00, 20261201),"
    "(20261201, 'Q0', 3, 2, 7, 1, 1, 20261101, 20261130, 1150000, 31, 300.00, 0, 13.00, 900.00, 900.00, 20261201)";

