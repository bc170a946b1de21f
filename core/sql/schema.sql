-- Full structure of a unit database, with its base rows.
-- Every table is dropped and created again, so the script is only for a new or
-- disposable database. The staging tables declare more text than InnoDB's strict
-- row-size check accepts (real rows stay far below it), hence the session setting.
-- The text is UTF-8: the program converts it for its gbk connection; the mariadb
-- client loads it with --default-character-set=utf8mb4.
SET SESSION innodb_strict_mode=0;

DROP TABLE IF EXISTS `bdc_bdctddyb`;
CREATE TABLE `bdc_bdctddyb` (
  `BDCXMNM` varchar(40) NOT NULL COMMENT '不动产项目内码',
  `TDNM` varchar(40) NOT NULL COMMENT '土地内码',
  `JZMJ` decimal(12,4) NOT NULL COMMENT '建筑面积',
  `TDMJ` decimal(12,4) NOT NULL COMMENT '土地面积',
  `CSBJ` tinyint(4) NOT NULL DEFAULT '2' COMMENT '传送标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`BDCXMNM`,`TDNM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='不动产土地对应表';

DROP TABLE IF EXISTS `bdc_bdcxmdjb`;
CREATE TABLE `bdc_bdcxmdjb` (
  `BDCXMNM` varchar(40) NOT NULL COMMENT '不动产项目内码',
  `BDCXMBM_CZRQ_DS` int(11) DEFAULT NULL COMMENT '不动产项目编号_操作日期',
  `BDCXMBM_CZYBM_DS` int(11) DEFAULT NULL COMMENT '不动产项目编号_操作员编码',
  `BDCXMBM_SBH_DS` int(11) DEFAULT NULL COMMENT '不动产项目编号_识别号',
  `BDCXMMC` varchar(100) NOT NULL COMMENT '不动产项目名称',
  `XMDZ` varchar(100) NOT NULL COMMENT '不动产项目地址',
  `XMLXBM` int(11) NOT NULL COMMENT '项目类型编码',
  `XMZTBM` tinyint(4) NOT NULL COMMENT '项目状态编码',
  `XMLXR` varchar(30) DEFAULT NULL COMMENT '项目联系人',
  `LXRDH` varchar(30) DEFAULT NULL COMMENT '联系人电话',
  `QYNM_KFDW` varchar(40) NOT NULL COMMENT '开发单位企业内码',
  `DWBM_GHXKZ` int(11) DEFAULT NULL COMMENT '规划许可证发证机关编码',
  `GHXKZHM` varchar(30) DEFAULT NULL COMMENT '规划许可证号码',
  `GHXKZFZRQ` int(11) DEFAULT NULL COMMENT '规划许可证发证日期',
  `XMYTBM` int(11) NOT NULL COMMENT '项目用途编码',
  `CZFPBM` int(11) NOT NULL COMMENT '财政分片编码',
  `ZTZ` decimal(18,2) NOT NULL DEFAULT '0.00' COMMENT '总投资',
  `GCZZJ` decimal(18,2) NOT NULL DEFAULT '0.00' COMMENT '工程总造价',
  `KZSJ` int(11) DEFAULT NULL COMMENT '开工时间',
  `YJJGSJ` int(11) NOT NULL DEFAULT '99999999' COMMENT '预计竣工时间',
  `YJSFSJ` int(11) NOT NULL DEFAULT '99999999' COMMENT '预计售房时间',
  `DWBM_SSXKZ` int(11) DEFAULT NULL COMMENT '销售许可证发放单位编码',
  `SSXKZBH` varchar(30) DEFAULT NULL COMMENT '销售许可证编号',
  `XSXKZFZRQ` int(11) DEFAULT NULL COMMENT '销售许可证发证日期',
  `JZMJ` decimal(12,4) NOT NULL COMMENT '建筑面积',
  `KSMJ` decimal(12,4) NOT NULL DEFAULT '0.0000' COMMENT '可售面积',
  `XMLYBM` int(11) NOT NULL DEFAULT '0' COMMENT '项目来源编码',
  `SWJBM` int(11) DEFAULT NULL COMMENT '税务局编码',
  `XMLBBM` smallint(6) DEFAULT NULL COMMENT '项目类别编码',
  `XMMBBM` int(11) DEFAULT NULL COMMENT '项目模板编码',
  `XMMBZZRQ` int(11) NOT NULL DEFAULT '99999999' COMMENT '项目模版终止日期',
  `DKFBJ` tinyint(4) NOT NULL DEFAULT '0' COMMENT '代开发标记',
  `ZXRQ` int(11) NOT NULL DEFAULT '99999999' COMMENT '注销时间',
  `CZYBM_ZXR` int(11) DEFAULT NULL COMMENT '注销人编码',
  `SGTSCDW` varchar(30) DEFAULT NULL COMMENT '施工图审查单位',
  `JLDW` varchar(30) DEFAULT NULL COMMENT '监理单位',
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `CSBJ` tinyint(4) NOT NULL DEFAULT '2' COMMENT '传送标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  `DTYZBJ` tinyint(4) DEFAULT NULL COMMENT '动态预征标记',
  `BDCXMHM` varchar(20) DEFAULT NULL COMMENT '项目号码',
  `WGRQ` int(11) DEFAULT NULL COMMENT '完工日期',
  `XGRQ` int(11) DEFAULT NULL COMMENT '修改日期',
  `CZYBM_WGR` int(11) DEFAULT NULL COMMENT '完工人',
  PRIMARY KEY (`BDCXMNM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='不动产项目登记表';

DROP TABLE IF EXISTS `bdc_djbgqkb`;
CREATE TABLE `bdc_djbgqkb` (
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `SBH` int(11) NOT NULL COMMENT '识别号',
  `XH` int(11) NOT NULL COMMENT '序号',
  `BGBM` varchar(30) NOT NULL COMMENT '变更的表名',
  `THJRQ` varchar(30) DEFAULT NULL COMMENT '变更的字段名',
  `NM` varchar(200) DEFAULT NULL,
  `BGQBM` int(11) DEFAULT NULL,
  `BGHBM` int(11) DEFAULT NULL,
  `BGQNR` varchar(100) DEFAULT NULL COMMENT '变更前内容',
  `BGHNR` varchar(100) DEFAULT NULL COMMENT '变更后内容',
  `CSBJ` tinyint(4) DEFAULT '2',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CZRQ`,`CZYBM`,`SBH`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='登记变更情况表';

DROP TABLE IF EXISTS `bdc_fcbgb`;
CREATE TABLE `bdc_fcbgb` (
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `FCNM` varchar(40) NOT NULL COMMENT '房产内码',
  `XH` tinyint(4) NOT NULL COMMENT '序号',
  `QYNM` varchar(40) DEFAULT NULL COMMENT '企业内码',
  `ZJH` varchar(30) DEFAULT NULL COMMENT '证件号',
  `ZJLXBM` int(11) DEFAULT NULL COMMENT '证件类型编码',
  `HDCZFSBM` int(11) NOT NULL COMMENT '获得(处置)方式编码',
  `ZRFBJ` tinyint(4) NOT NULL COMMENT '转让方标记',
  `FCBL` decimal(11,6) NOT NULL COMMENT '房产比例',
  `HTLBBM` int(11) DEFAULT NULL COMMENT '合同类别编码',
  `HTBH` varchar(30) DEFAULT NULL COMMENT '合同编号',
  `ZRJG` decimal(16,2) NOT NULL DEFAULT '0.00' COMMENT '转让价格',
  `CSBJ` tinyint(4) NOT NULL DEFAULT '2' COMMENT '传送标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  `MC` varchar(20) DEFAULT NULL COMMENT '名称',
  PRIMARY KEY (`CZRQ`,`FCNM`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='房产变更表';

DROP TABLE IF EXISTS `bdc_fcdjb`;
CREATE TABLE `bdc_fcdjb` (
  `FCNM` varchar(40) NOT NULL COMMENT '房产内码',
  `FCBM_CZRQ_DS` int(11) DEFAULT NULL COMMENT '房产编码_操作日期',
  `FCBM_CZYBM_DS` int(11) DEFAULT NULL COMMENT '房产编码_操作员编码',
  `FCBM_SBH_DS` int(11) DEFAULT NULL COMMENT '房产编码_识别号',
  `FCLXBM` int(11) NOT NULL COMMENT '房产类型编码',
  `DZBM` int(11) NOT NULL COMMENT '地址编码',
  `FH` varchar(60) NOT NULL COMMENT '房号',
  `JZMJ` decimal(12,4) NOT NULL COMMENT '建筑面积',
  `ZXRQ` int(11) NOT NULL DEFAULT '99999999' COMMENT '注销日期',
  `CZYBM_ZX` int(11) DEFAULT NULL COMMENT '注销人编码',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `BDCXMNM` varchar(40) NOT NULL COMMENT '不动产项目内码',
  `CZRQ_FCBGB` int(11) DEFAULT NULL COMMENT '最近变更的操作日期',
  `FCSX` tinyint(4) DEFAULT '1' COMMENT '1:一手房 2:二手房',
  `CSBJ` tinyint(4) NOT NULL DEFAULT '2' COMMENT '传送标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  `XQBM` varchar(20) DEFAULT NULL COMMENT '小区编码',
  PRIMARY KEY (`FCNM`),
  KEY `bdc_fcdjb_01` (`FCBM_CZRQ_DS`,`FCBM_CZYBM_DS`,`FCBM_SBH_DS`),
  KEY `bdc_fcdjb_02` (`BDCXMNM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='房产登记表';

DROP TABLE IF EXISTS `bdc_fcdjbgb`;
CREATE TABLE `bdc_fcdjbgb` (
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `FCNM` varchar(40) NOT NULL COMMENT '房产内码',
  `SBH` int(11) NOT NULL COMMENT '识别号',
  `XH` tinyint(4) NOT NULL COMMENT '序号',
  `FCLXBM` int(11) NOT NULL COMMENT '房产类型编码',
  `DZBM` int(11) NOT NULL COMMENT '地址编码',
  `FH` varchar(20) NOT NULL COMMENT '房号',
  `JZMJ` decimal(12,4) NOT NULL COMMENT '建筑面积',
  `FCNM_Y` varchar(40) NOT NULL COMMENT '原房产内码',
  `BDCXMNM` varchar(40) DEFAULT NULL COMMENT '不动产项目内码',
  `FCSX` tinyint(4) DEFAULT '1',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CZRQ`,`FCNM`,`SBH`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='房产登记变更表';

DROP TABLE IF EXISTS `bdc_fpdyb_tmp`;
CREATE TABLE `bdc_fpdyb_tmp` (
  `XMNM` varchar(40) NOT NULL COMMENT '项目内码',
  `XMLBBM` smallint(6) NOT NULL COMMENT '项目类型编码',
  `FCNM` varchar(40) NOT NULL COMMENT '房产内码',
  `FCLXBM` int(11) DEFAULT NULL COMMENT '房产类型编码',
  `DZBM` int(11) DEFAULT NULL COMMENT '地产编码',
  `FH` varchar(20) DEFAULT NULL COMMENT '房号',
  `MJ` decimal(12,4) DEFAULT '0.0000' COMMENT '面积',
  `JE` decimal(18,4) DEFAULT '0.0000' COMMENT '金额',
  `DJ` decimal(18,4) DEFAULT '0.0000' COMMENT '单价',
  `XMSRLXBM` tinyint(4) NOT NULL COMMENT '项目收入类型编码',
  `FPHM` int(11) NOT NULL COMMENT '发票号码',
  `FPBM` int(11) NOT NULL COMMENT '发票编码',
  `ZGBM` int(11) NOT NULL COMMENT '字轨编码',
  `XH` int(11) NOT NULL COMMENT '序号',
  `SBLB` tinyint(11) DEFAULT '42' COMMENT '申报类别',
  `BLBJ` tinyint(4) DEFAULT NULL COMMENT '补录标记',
  `KPBJ` tinyint(4) DEFAULT NULL COMMENT '开票标记',
  `CZRQ` int(11) DEFAULT NULL,
  `CZYBM` int(11) DEFAULT NULL,
  `SBH` int(11) DEFAULT NULL,
  `SXZYSJE` decimal(18,2) DEFAULT '0.00',
  `MAX_XH_JGC` int(11) DEFAULT NULL,
  `CZRQ_ZJ` int(11) DEFAULT NULL,
  `CZYBM_ZJ` int(11) DEFAULT NULL,
  `SBH_ZJ` int(11) DEFAULT NULL,
  `XH_ZJ` int(11) DEFAULT NULL,
  `BH_ZJ` int(11) DEFAULT NULL,
  `MAX_XH_SB` int(11) DEFAULT NULL,
  PRIMARY KEY (`XMNM`,`XMLBBM`,`FCNM`,`XMSRLXBM`,`FPHM`,`FPBM`,`ZGBM`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_fpmx_tmp`;
CREATE TABLE `bdc_fpmx_tmp` (
  `BDCXMMC` varchar(100) DEFAULT NULL COMMENT '不动产项目名称',
  `BDCXMNM` varchar(40) DEFAULT '' COMMENT '不动产项目内码',
  `BDCLPH` varchar(100) DEFAULT NULL COMMENT '不动产楼牌号',
  `KXXZBM` int(11) DEFAULT NULL COMMENT '款项类型编码',
  `MJLXSX` int(11) DEFAULT '0' COMMENT '面积类型属性',
  `MJ` decimal(12,4) DEFAULT '0.0000' COMMENT '面积',
  `DJ` decimal(12,6) DEFAULT '0.000000' COMMENT '单价',
  `JE` decimal(12,2) DEFAULT '0.00' COMMENT '金额',
  `FPDM` varchar(10) DEFAULT NULL,
  `ClMC` varchar(60) DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_jsgsb`;
CREATE TABLE `bdc_jsgsb` (
  `JSGSBM` tinyint(4) NOT NULL COMMENT '计算公式编码',
  `JSGS` varchar(50) NOT NULL COMMENT '计算公式',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`JSGSBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='计算公式表';

DROP TABLE IF EXISTS `bdc_jsxmdjb`;
CREATE TABLE `bdc_jsxmdjb` (
  `JSXMNM` varchar(40) NOT NULL COMMENT '建设项目内码',
  `JSXMBM_CZRQ_DS` int(11) DEFAULT NULL COMMENT '建设项目编号_操作日期',
  `JSXMBM_CZYBM_DS` int(11) DEFAULT NULL COMMENT '建设项目编号_操作日期',
  `JSXMBM_SBH_DS` int(11) DEFAULT NULL COMMENT '建设项目编号_操作日期',
  `JSXMMC` varchar(100) NOT NULL COMMENT '建设项目名称',
  `XMLXBM` int(11) NOT NULL COMMENT '项目类型编码',
  `XMZTBM` tinyint(4) NOT NULL COMMENT '项目状态编码',
  `SGDZ` varchar(100) NOT NULL COMMENT '施工地址',
  `DWBM_PZDW` int(11) NOT NULL COMMENT '项目批准单位编码',
  `PZWH` varchar(30) DEFAULT NULL COMMENT '批准文号',
  `PZRQ` int(11) NOT NULL DEFAULT '99999999' COMMENT '批准日期',
  `BDCXMNM` varchar(40) DEFAULT NULL COMMENT '不动产项目内码',
  `QYNM_JSDW` int(11) NOT NULL COMMENT '建设单位企业内码',
  `JSDWLXR` varchar(30) DEFAULT NULL COMMENT '建设单位联系人',
  `JSDWLXDH` varchar(30) DEFAULT NULL COMMENT '联系电话',
  `ZJSXMNM_SJ` varchar(40) NOT NULL COMMENT '上级建设项目内码',
  `KGSJ` int(11) NOT NULL DEFAULT '99999999' COMMENT '开工时间',
  `JHJGSJ` int(11) NOT NULL DEFAULT '99999999' COMMENT '计划竣工时间',
  `XMYTBM` int(11) NOT NULL COMMENT '项目用途编码',
  `ZXMYS` decimal(18,2) NOT NULL DEFAULT '0.00' COMMENT '总项目预算',
  `JZMJ` decimal(12,4) NOT NULL DEFAULT '0.0000' COMMENT '建筑面积',
  `ZXMJS` decimal(18,2) NOT NULL DEFAULT '0.00' COMMENT '总项目决算',
  `ZFRQ` int(11) NOT NULL DEFAULT '99999999' COMMENT '作废日期',
  `CZYBM_ZFR` int(11) DEFAULT NULL COMMENT '作废人',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `CSBJ` tinyint(4) NOT NULL DEFAULT '2' COMMENT '传送标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  `WGRQ` int(11) DEFAULT NULL COMMENT '完工日期',
  `CZYBM_WGR` varchar(40) DEFAULT NULL COMMENT '完工人',
  `JSDW` varchar(100) DEFAULT NULL COMMENT '建设单位',
  `NSRSBH_JSDW` varchar(30) DEFAULT NULL COMMENT '建设单位纳税人设别号',
  PRIMARY KEY (`JSXMNM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='建设项目登记表';

DROP TABLE IF EXISTS `bdc_jzfpdeck`;
CREATE TABLE `bdc_jzfpdeck` (
  `GUID` varchar(40) NOT NULL DEFAULT '',
  `FPHM_Y` int(11) DEFAULT NULL,
  `FPBM_Y` int(11) DEFAULT NULL,
  `ZGBM_Y` int(11) DEFAULT NULL,
  `FPHM_X` int(11) DEFAULT NULL,
  `FPBM_X` int(11) DEFAULT NULL,
  `ZGBM_X` int(11) DEFAULT NULL,
  `CZRQ` int(11) DEFAULT NULL,
  `CSBJ` int(11) DEFAULT NULL,
  PRIMARY KEY (`GUID`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_jzxmdjb`;
CREATE TABLE `bdc_jzxmdjb` (
  `JZXMNM` varchar(40) NOT NULL DEFAULT '0' COMMENT '建筑项目内码',
  `JZXMBM_CZRQ_DS` int(11) DEFAULT NULL COMMENT '建筑项目编号_操作日期',
  `JZXMBM_CZYBM_DS` int(11) DEFAULT NULL COMMENT '建筑项目编号_操作员编码',
  `JZXMBM_SBH_DS` int(11) DEFAULT NULL COMMENT '建筑项目编号_识别号',
  `JZXMMC` varchar(100) NOT NULL DEFAULT '0' COMMENT '建筑项目名称',
  `XMLXBM` int(11) NOT NULL COMMENT '项目类型编码',
  `XMZTBM` tinyint(4) NOT NULL COMMENT '项目状态编码',
  `DZ` varchar(100) NOT NULL COMMENT '地址',
  `CZFPBM` int(11) NOT NULL COMMENT '财政分片编码',
  `KGSJ` int(11) NOT NULL DEFAULT '99999999' COMMENT '开工时间',
  `JGSJ` int(11) NOT NULL DEFAULT '99999999' COMMENT '竣工时间',
  `XMYTBM` int(11) NOT NULL COMMENT '项目用途编码',
  `XMYS` decimal(18,2) NOT NULL DEFAULT '0.00' COMMENT '项目预算',
  `JZMJ` decimal(12,4) NOT NULL DEFAULT '0.0000' COMMENT '建筑面积',
  `GCLXBM` int(11) NOT NULL COMMENT '工程类型编码',
  `CBFSBM` int(11) NOT NULL COMMENT '承包方式编码',
  `JZXMNM_ZBGC` varchar(40) NOT NULL COMMENT '总包工程内码',
  `JZXMNM_SJ` varchar(40) NOT NULL COMMENT '上级建筑工程内码',
  `QYNM_JSDW` varchar(40) DEFAULT NULL COMMENT '建设单位企业内码',
  `QYNM_SGDW` varchar(40) DEFAULT NULL COMMENT '施工单位企业内码',
  `WJZFFDW` varchar(100) DEFAULT NULL COMMENT '外出经营管理证发放单位',
  `WJZHM` varchar(30) DEFAULT NULL COMMENT '外经证号码',
  `DWBM_SGXKZ` int(11) DEFAULT NULL COMMENT '施工许可证发证机关编码',
  `SGZBH` varchar(30) DEFAULT NULL COMMENT '施工许可证编号',
  `JSXMNM` varchar(40) DEFAULT NULL COMMENT '建设项目内码',
  `GCJSHZWH` varchar(30) DEFAULT NULL COMMENT '工程决算核准文号',
  `SWJBM` int(11) DEFAULT NULL COMMENT '税务局编码',
  `JGGCJK` decimal(16,2) NOT NULL DEFAULT '0.00' COMMENT '竣工工程价款',
  `XMLBBM` smallint(6) DEFAULT NULL COMMENT '项目类别编码',
  `XMMBBM` int(11) DEFAULT NULL COMMENT '项目模板编码',
  `JSFSBM` int(11) NOT NULL COMMENT '结算方式编码',
  `XMMBZZRQ` int(11) NOT NULL DEFAULT '99999999' COMMENT '项目模版终止日期',
  `XMZXRQ` int(11) NOT NULL DEFAULT '99999999' COMMENT '项目注销日期',
  `XMZXR` int(11) DEFAULT NULL COMMENT '项目注销人',
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `CSBJ` tinyint(4) NOT NULL DEFAULT '2' COMMENT '传送标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  `JZXMHM` varchar(40) DEFAULT NULL COMMENT '建筑项目号码',
  `JSDW` varchar(100) DEFAULT NULL COMMENT '建设单位',
  `NSRSBH_JSDW` varchar(30) DEFAULT NULL COMMENT '建设单位纳税人编码',
  `ZDGCBJ` tinyint(4) DEFAULT NULL COMMENT '重点工程标记',
  `WGRQ` int(11) DEFAULT NULL COMMENT '完工日期',
  `CZYBM_WGR` varchar(40) DEFAULT NULL COMMENT '完工人',
  `SGDW` varchar(100) DEFAULT NULL COMMENT '施工单位',
  `NSRSBH_SGDW` varchar(30) DEFAULT NULL COMMENT '施工单位纳税人识别号',
  `BDCXMNM` varchar(40) DEFAULT NULL COMMENT '不动产项目内码',
  PRIMARY KEY (`JZXMNM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='建筑项目登记表';

DROP TABLE IF EXISTS `bdc_jzxmdjb_wbxx`;
CREATE TABLE `bdc_jzxmdjb_wbxx` (
  `JZXMNM` varchar(40) NOT NULL COMMENT '建筑项目内码',
  `JZXMMC` varchar(100) NOT NULL COMMENT '建筑项目名称',
  `XMLXBM` int(11) NOT NULL COMMENT '项目类型编码',
  `XMZTBM` tinyint(4) NOT NULL COMMENT '项目状态编码',
  `DZ` varchar(100) NOT NULL COMMENT '地址',
  `CZFPBM` int(11) NOT NULL COMMENT '财政分片编码',
  `KGSJ` int(11) NOT NULL DEFAULT '99999999' COMMENT '开工时间',
  `JGSJ` int(11) NOT NULL DEFAULT '99999999' COMMENT '竣工时间',
  `XMYTBM` int(11) NOT NULL COMMENT '项目用途编码',
  `XMYS` decimal(18,2) NOT NULL DEFAULT '0.00' COMMENT '项目预算',
  `JZMJ` decimal(12,4) NOT NULL DEFAULT '0.0000' COMMENT '建筑面积',
  `GCLXBM` int(11) NOT NULL COMMENT '工程类型编码',
  `CBFSBM` int(11) NOT NULL COMMENT '承包方式编码',
  `JZXMNM_ZBGC` varchar(40) NOT NULL COMMENT '总包工程内码',
  `JZXMNM_SJ` varchar(40) NOT NULL COMMENT '上级建筑工程内码',
  `QYNM_JSDW` int(11) DEFAULT NULL COMMENT '建设单位企业内码',
  `QYNM_SGDW` int(11) DEFAULT NULL COMMENT '施工单位企业内码',
  `WJZFFDW` varchar(100) DEFAULT NULL COMMENT '外出经营管理证发放单位',
  `WJZHM` varchar(30) DEFAULT NULL COMMENT '外经证号码',
  `DWBM_SGXKZ` int(11) DEFAULT NULL COMMENT '施工许可证发证机关编码',
  `SGZBH` varchar(30) DEFAULT NULL COMMENT '施工许可证编号',
  `JSXMNM` varchar(40) DEFAULT NULL COMMENT '建设项目内码',
  `GCJSHZWH` varchar(30) DEFAULT NULL COMMENT '工程决算核准文号',
  `JGGCJK` decimal(16,2) NOT NULL DEFAULT '0.00' COMMENT '竣工工程价款',
  `JSFSBM` int(11) NOT NULL COMMENT '结算方式编码',
  `XMZXRQ` int(11) NOT NULL DEFAULT '99999999' COMMENT '项目注销日期',
  `XMZXR` int(11) DEFAULT NULL COMMENT '项目注销人',
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `CSBJ` tinyint(4) NOT NULL DEFAULT '2' COMMENT '传送标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`JZXMNM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='建筑项目登记表外部信息';

DROP TABLE IF EXISTS `bdc_jzxmthjb`;
CREATE TABLE `bdc_jzxmthjb` (
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `SBH` int(11) NOT NULL COMMENT '识别号',
  `XH` tinyint(4) NOT NULL COMMENT '序号',
  `JZXMNM` varchar(40) NOT NULL COMMENT '建筑项目内码',
  `THJRQ` int(11) NOT NULL COMMENT '停缓建日期',
  `THJYY` varchar(100) NOT NULL COMMENT '停缓建原因',
  `FGRQ` int(11) NOT NULL DEFAULT '99999999' COMMENT '复工日期',
  `GCJD` decimal(11,6) NOT NULL COMMENT '工程进度',
  `YJGJK` decimal(16,2) NOT NULL COMMENT '已竣工价款',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CZRQ`,`CZYBM`,`SBH`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='建筑项目停缓建表';

DROP TABLE IF EXISTS `bdc_kjbgb`;
CREATE TABLE `bdc_kjbgb` (
  `SPH` int(11) NOT NULL,
  `PZBM` int(11) NOT NULL,
  `ZGBM` int(11) NOT NULL,
  `XH` int(11) NOT NULL,
  `ZSPMBM` int(11) NOT NULL,
  `SKSRLXBM` tinyint(4) NOT NULL DEFAULT '10',
  `SSQSRQ` int(11) NOT NULL,
  `SSZZRQ` int(11) NOT NULL,
  `KSSL` decimal(11,6) DEFAULT NULL,
  `CZRQ_MX` int(11) DEFAULT NULL,
  `CZYBM_MX` int(11) DEFAULT NULL,
  `SBH_MX` int(11) DEFAULT NULL,
  `XH_MX` int(11) DEFAULT NULL,
  `BH` int(11) DEFAULT NULL,
  `KPRQ` int(11) NOT NULL,
  `CZYBM` int(11) NOT NULL,
  `NSRSBH` varchar(30) NOT NULL,
  `NSRMC` varchar(100) NOT NULL,
  `YSJCBM` int(11) NOT NULL,
  `YSSR` decimal(16,2) NOT NULL,
  `SL` decimal(11,6) NOT NULL,
  `YZSJ` decimal(12,2) NOT NULL,
  `KJS` decimal(12,2) NOT NULL,
  `FBGCNM` varchar(45) NOT NULL,
  `ZBGCNM` varchar(45) NOT NULL,
  `CZRQ_ZF` int(11) DEFAULT '99991231' COMMENT '作废日期',
  `CZYBM_ZFR` int(11) DEFAULT NULL,
  `HM_JKD` int(11) DEFAULT NULL,
  `KPR_JKD` int(11) DEFAULT NULL,
  `KPRQ_JKD` int(11) DEFAULT NULL,
  `BZ` varchar(60) DEFAULT NULL,
  `ZT` int(11) DEFAULT '0',
  `HZBJ` int(11) DEFAULT '0',
  `CSBJ` tinyint(4) NOT NULL DEFAULT '2',
  `JYM` varchar(32) DEFAULT NULL,
  PRIMARY KEY (`SPH`,`PZBM`,`ZGBM`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_kjbgb_qy`;
CREATE TABLE `bdc_kjbgb_qy` (
  `SPH` int(11) NOT NULL,
  `PZBM` int(11) NOT NULL,
  `ZGBM` int(11) NOT NULL,
  `XH` int(11) NOT NULL,
  `ZSPMBM` int(11) NOT NULL,
  `SKSRLXBM` tinyint(4) NOT NULL DEFAULT '10',
  `SSQSRQ` int(11) NOT NULL,
  `SSZZRQ` int(11) NOT NULL,
  `KSSL` decimal(11,6) DEFAULT NULL,
  `CZRQ_MX` int(11) DEFAULT NULL,
  `CZYBM_MX` int(11) DEFAULT NULL,
  `SBH_MX` int(11) DEFAULT NULL,
  `XH_MX` int(11) DEFAULT NULL,
  `BH` int(11) DEFAULT NULL,
  `KPRQ` int(11) NOT NULL,
  `CZYBM` int(11) NOT NULL,
  `NSRSBH` varchar(30) NOT NULL,
  `NSRMC` varchar(100) NOT NULL,
  `YSJCBM` int(11) NOT NULL,
  `YSSR` decimal(16,2) NOT NULL,
  `SL` decimal(11,6) NOT NULL,
  `YZSJ` decimal(12,2) NOT NULL,
  `KJS` decimal(12,2) NOT NULL,
  `FBGCNM` varchar(45) NOT NULL,
  `ZBGCNM` varchar(45) NOT NULL,
  `CZRQ_ZF` int(11) NOT NULL DEFAULT '99991231',
  `CZYBM_ZFR` int(11) DEFAULT NULL,
  `HM_JKD` int(11) DEFAULT NULL,
  `KPR_JKD` int(11) DEFAULT NULL,
  `KPRQ_JKD` int(11) DEFAULT NULL,
  `BZ` varchar(60) DEFAULT NULL,
  `ZT` int(11) DEFAULT '0',
  `HZBJ` int(11) DEFAULT '0',
  `CSBJ` tinyint(4) NOT NULL DEFAULT '2',
  `JYM` varchar(32) DEFAULT NULL,
  PRIMARY KEY (`SPH`,`PZBM`,`ZGBM`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_kp`;
CREATE TABLE `bdc_kp` (
  `KPXH` int(11) NOT NULL AUTO_INCREMENT COMMENT '开票序号',
  `SPH` int(11) NOT NULL COMMENT '税票号',
  `PZBM` int(11) NOT NULL COMMENT '票证编码',
  `ZGBM` int(11) NOT NULL COMMENT '字轨编码',
  `YHBM` int(11) NOT NULL COMMENT '银行编码',
  `YHZH` int(11) NOT NULL COMMENT '银行帐号',
  `KPRQ` int(11) NOT NULL COMMENT '开票日期',
  `KPSJ` int(11) NOT NULL COMMENT '开票时间',
  `KPJE` decimal(12,2) NOT NULL COMMENT '开票金额',
  `KPZFRQ` int(11) DEFAULT '99991231' COMMENT '作废日期',
  `SPZFR` int(11) DEFAULT NULL COMMENT '税票作废人',
  `CDSPDYYSPHM` int(11) DEFAULT NULL COMMENT '重打税票对于源税票号码',
  `CDSPDYPZBM` int(11) DEFAULT NULL COMMENT '重打税票对于票证编码',
  `CDSPDYZGBM` int(11) DEFAULT NULL COMMENT '重打税票对于字轨编码',
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `QYNM` varchar(40) DEFAULT NULL COMMENT '企业内码',
  `SBH` int(11) NOT NULL COMMENT '识别号',
  `XH` int(11) NOT NULL COMMENT '序号',
  `SPH_HZJKS` int(11) DEFAULT NULL COMMENT '汇总缴款书号码',
  `PZBM_HZJKS` int(11) DEFAULT NULL COMMENT '汇总缴款书票证编码',
  `ZGBM_HZJKS` int(11) DEFAULT NULL COMMENT '汇总缴款书字轨编码',
  `HZJKSFS` int(11) DEFAULT NULL,
  `LSH` int(11) DEFAULT NULL COMMENT '流水号',
  `JBLSH` int(11) DEFAULT NULL COMMENT '结报流水号',
  `BZ` varchar(60) DEFAULT NULL COMMENT '备注',
  `ZT` int(11) DEFAULT '0' COMMENT '据票状态',
  `HZBJ` int(11) DEFAULT '0' COMMENT '汇总标记',
  `CSBJ` int(11) DEFAULT '2',
  `CZYBM_KPY` int(11) DEFAULT NULL COMMENT '开票员编码',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`KPXH`,`SPH`,`PZBM`,`ZGBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='开票表';

DROP TABLE IF EXISTS `bdc_kp_qy`;
CREATE TABLE `bdc_kp_qy` (
  `KPXH` int(11) NOT NULL AUTO_INCREMENT COMMENT '开票序号',
  `SPH` int(11) NOT NULL COMMENT '税票号',
  `PZBM` int(11) NOT NULL COMMENT '票证编码',
  `ZGBM` int(11) NOT NULL COMMENT '字轨编码',
  `YHBM` int(11) NOT NULL COMMENT '银行编码',
  `YHZH` int(11) NOT NULL COMMENT '银行帐号',
  `KPRQ` int(11) NOT NULL COMMENT '开票日期',
  `KPSJ` int(11) NOT NULL COMMENT '开票时间',
  `KPJE` decimal(12,2) NOT NULL COMMENT '开票金额',
  `KPZFRQ` int(11) DEFAULT '99991231' COMMENT '作废日期',
  `SPZFR` int(11) DEFAULT NULL COMMENT '税票作废人',
  `CDSPDYYSPHM` int(11) DEFAULT NULL COMMENT '重打税票对于源税票号码',
  `CDSPDYPZBM` int(11) DEFAULT NULL COMMENT '重打税票对于票证编码',
  `CDSPDYZGBM` int(11) DEFAULT NULL COMMENT '重打税票对于字轨编码',
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `QYNM` varchar(40) DEFAULT NULL COMMENT '企业内码',
  `SBH` int(11) NOT NULL COMMENT '识别号',
  `XH` int(11) NOT NULL COMMENT '序号',
  `SPH_HZJKS` int(11) DEFAULT NULL COMMENT '汇总缴款书号码',
  `PZBM_HZJKS` int(11) DEFAULT NULL COMMENT '汇总缴款书票证编码',
  `ZGBM_HZJKS` int(11) DEFAULT NULL COMMENT '汇总缴款书字轨编码',
  `HZJKSFS` int(11) DEFAULT NULL,
  `LSH` int(11) DEFAULT NULL COMMENT '流水号',
  `JBLSH` int(11) DEFAULT NULL COMMENT '结报流水号',
  `BZ` varchar(60) DEFAULT NULL COMMENT '备注',
  `ZT` int(11) DEFAULT '0' COMMENT '据票状态',
  `HZBJ` int(11) DEFAULT '0' COMMENT '汇总标记',
  `CSBJ` int(11) DEFAULT '2',
  `CZYBM_KPY` int(11) DEFAULT NULL COMMENT '开票员编码',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`KPXH`,`SPH`,`PZBM`,`ZGBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='开票表';

DROP TABLE IF EXISTS `bdc_lsfply`;
CREATE TABLE `bdc_lsfply` (
  `GUID` varchar(50) NOT NULL,
  `FPBM` int(11) NOT NULL,
  `ZGBM` int(11) NOT NULL,
  `QSHM` int(11) NOT NULL,
  `ZZHM` int(11) NOT NULL,
  PRIMARY KEY (`GUID`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_nmdyb`;
CREATE TABLE `bdc_nmdyb` (
  `XMNM` varchar(40) NOT NULL COMMENT '项目内码',
  `XMLB` int(11) NOT NULL COMMENT '项目类别',
  `CZRQ` int(11) DEFAULT NULL COMMENT '操作日期',
  `CZYBM` varchar(40) DEFAULT NULL COMMENT '操作员编码',
  `SBH` varchar(40) DEFAULT NULL COMMENT '设别号',
  `QYNM` varchar(40) DEFAULT NULL COMMENT '企业内码',
  PRIMARY KEY (`XMNM`,`XMLB`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_nsqxb`;
CREATE TABLE `bdc_nsqxb` (
  `NSQXBM` int(11) NOT NULL COMMENT '纳税期限编码',
  `NSQX` varchar(40) NOT NULL COMMENT '纳税期限',
  `NSBJ` char(12) NOT NULL COMMENT '每月纳税标记',
  `NSQXR` int(11) NOT NULL COMMENT '每月纳税期限日',
  `QXXZ` tinyint(4) NOT NULL COMMENT '期限性质',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `NSQXRXXBJ` tinyint(4) NOT NULL DEFAULT '0' COMMENT '纳税期限日期型标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`NSQXBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='纳税期限表';

DROP TABLE IF EXISTS `bdc_nsrgxb`;
CREATE TABLE `bdc_nsrgxb` (
  `NSRGXBM` tinyint(4) NOT NULL COMMENT '纳税人关系编码',
  `NSRGX` varchar(30) NOT NULL COMMENT '纳税人关系',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`NSRGXBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='纳税人关系表';

DROP TABLE IF EXISTS `bdc_pjdt`;
CREATE TABLE `bdc_pjdt` (
  `PJLX` int(11) NOT NULL COMMENT '票据类型',
  `PJBM` int(11) NOT NULL COMMENT '票据编码',
  `ZGBM` int(11) NOT NULL COMMENT '字轨编码',
  `QSHM` int(11) NOT NULL COMMENT '起始号码',
  `KPYBM` int(11) NOT NULL COMMENT '开票员编码',
  `DQSYHM` int(11) NOT NULL COMMENT '当前使用号码',
  `PJSL` int(11) NOT NULL,
  `ZZHM` int(11) NOT NULL COMMENT '终止号码',
  `ZZSYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '正在使用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`PJLX`,`PJBM`,`ZGBM`,`QSHM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='票据动态表';

DROP TABLE IF EXISTS `bdc_pjjb`;
CREATE TABLE `bdc_pjjb` (
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `SBH` int(11) NOT NULL COMMENT '识别号',
  `XH` int(11) NOT NULL COMMENT '序号',
  `PZHM` int(11) NOT NULL COMMENT '凭证号码',
  `CZYBM_KPY` int(11) NOT NULL COMMENT '开票员编码',
  `CZRQ_KP` int(11) NOT NULL COMMENT '开票日期',
  `PJLXBM` int(11) NOT NULL COMMENT '票据类型',
  `PJBM` int(11) NOT NULL COMMENT '票据编码',
  `ZGBM` int(11) NOT NULL COMMENT '字轨编码',
  `JCSL` int(11) NOT NULL COMMENT '结报数量',
  `QSHM` int(11) NOT NULL COMMENT '起始号码',
  `ZZHM` int(11) NOT NULL COMMENT '终止号码',
  `CZLX` tinyint(4) NOT NULL COMMENT '操作类型',
  `JBLSH` int(11) NOT NULL COMMENT '结报流水号',
  `KPJE` decimal(16,2) NOT NULL COMMENT '开票金额',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CZRQ`,`CZYBM`,`SBH`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='票据结报表';

DROP TABLE IF EXISTS `bdc_pjjc`;
CREATE TABLE `bdc_pjjc` (
  `CKBM` int(11) NOT NULL DEFAULT '10' COMMENT '仓库编码(操作员编码)',
  `CKLX` int(11) NOT NULL DEFAULT '1' COMMENT '所属年月',
  `PJLX` int(11) NOT NULL COMMENT '票据类型',
  `PJBM` int(11) NOT NULL COMMENT '票据编码',
  `ZGBM` int(11) NOT NULL COMMENT '字轨编码',
  `QSHM` int(11) NOT NULL COMMENT '起始号码',
  `JCSJ` int(11) NOT NULL COMMENT '结存数据',
  `ZZHM` int(11) NOT NULL COMMENT '终止号码',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `CZSJ` int(11) NOT NULL COMMENT '操作时间',
  `PJSX` int(11) DEFAULT NULL,
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CKBM`,`CKLX`,`PJLX`,`PJBM`,`ZGBM`,`QSHM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='票据结存表';

DROP TABLE IF EXISTS `bdc_pjzjmxb`;
CREATE TABLE `bdc_pjzjmxb` (
  `PZHM` int(11) NOT NULL COMMENT '凭证号码',
  `XH` int(11) NOT NULL COMMENT '序号',
  `PJLXBM` int(11) NOT NULL COMMENT '票据类型',
  `PJBM` int(11) NOT NULL COMMENT '票据编码',
  `ZGBM` int(11) NOT NULL COMMENT '字轨编码',
  `PJSL` int(11) NOT NULL COMMENT '票据数量',
  `QSHM` int(11) NOT NULL COMMENT '起始号码',
  `ZZHM` int(11) NOT NULL COMMENT '终止号码',
  `CZLX` tinyint(4) NOT NULL COMMENT '操作类型',
  `HXLX` tinyint(4) DEFAULT NULL,
  `YCKBM` int(11) DEFAULT NULL COMMENT '源仓库编码',
  `MBCKBM` int(11) DEFAULT NULL COMMENT '目标仓库编码',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `CZSJ` int(11) NOT NULL COMMENT '操作时间',
  `KPYBM` int(11) DEFAULT NULL,
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`PZHM`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='票据增减明细表';

DROP TABLE IF EXISTS `bdc_qtwkpbkye`;
CREATE TABLE `bdc_qtwkpbkye` (
  `CZRQ_MX` int(11) NOT NULL COMMENT '操作日期(明细)',
  `CZYBM_MX` int(11) NOT NULL COMMENT '企业内码(明细)',
  `SBH_MX` varchar(40) NOT NULL COMMENT '识别号(明细)',
  `XH_MX` int(11) NOT NULL COMMENT '序号(明细)',
  `XH` int(11) NOT NULL COMMENT '序号',
  `XMLBBM` smallint(6) NOT NULL COMMENT '项目类别',
  `XMNM` varchar(40) DEFAULT NULL COMMENT '项目内码',
  `XMJE` decimal(18,2) NOT NULL COMMENT '金额',
  `XMYE` decimal(18,2) NOT NULL COMMENT '项目余额',
  `ZFRQ` int(11) NOT NULL COMMENT '作废日期',
  `CZYBM_ZFR` int(11) NOT NULL COMMENT '作废人',
  `CSBJ` int(11) NOT NULL COMMENT '传送标记',
  PRIMARY KEY (`CZRQ_MX`,`CZYBM_MX`,`SBH_MX`,`XH_MX`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='其他未开票补开余额表';

DROP TABLE IF EXISTS `bdc_qygxdyb`;
CREATE TABLE `bdc_qygxdyb` (
  `QYNM` int(11) NOT NULL COMMENT '企业内码',
  `XH` int(11) NOT NULL COMMENT '序号',
  `GXQYNM` int(11) NOT NULL COMMENT '关系企业内码',
  `NSRGXBM` tinyint(4) NOT NULL COMMENT '纳税人关系编码',
  `NSRGXBDRQ` int(11) NOT NULL COMMENT '纳税人关系变动日期',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`QYNM`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='企业关系对应表';

DROP TABLE IF EXISTS `bdc_qyyhzh`;
CREATE TABLE `bdc_qyyhzh` (
  `BXH` int(11) NOT NULL AUTO_INCREMENT,
  `QYNM` varchar(40) DEFAULT NULL COMMENT '企业内码',
  `XH` int(11) NOT NULL DEFAULT '1' COMMENT '序号',
  `YHMC` varchar(50) NOT NULL COMMENT '银行名称',
  `YHZH` varchar(50) NOT NULL COMMENT '银行帐号',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`BXH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='企业银行帐号';

DROP TABLE IF EXISTS `bdc_rzb`;
CREATE TABLE `bdc_rzb` (
  `RZXH` int(11) NOT NULL AUTO_INCREMENT COMMENT '日志序号',
  `RZLX` tinyint(4) NOT NULL COMMENT '日志类型',
  `CKMC` varchar(32) DEFAULT NULL,
  `RZNR` varchar(1024) DEFAULT NULL COMMENT '日志内容',
  `JLSJ` datetime NOT NULL COMMENT '记录时间',
  `XXJB` tinyint(4) NOT NULL COMMENT '信息级别',
  `CZYBM` varchar(32) NOT NULL COMMENT '操作员编码',
  `CZYXM` varchar(30) DEFAULT NULL COMMENT '操作员姓名',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`RZXH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='日志表';

DROP TABLE IF EXISTS `bdc_scfphm`;
CREATE TABLE `bdc_scfphm` (
  `GUID` varchar(50) NOT NULL,
  `FPBM` int(11) NOT NULL,
  `ZGBM` int(11) NOT NULL,
  `FPHM` int(11) NOT NULL,
  `xmlb` int(11) NOT NULL,
  `csbj` int(11) NOT NULL DEFAULT '2',
  PRIMARY KEY (`GUID`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_sjsc_temp`;
CREATE TABLE `bdc_sjsc_temp` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `zd1` varchar(100) DEFAULT NULL,
  `zd2` varchar(100) DEFAULT NULL,
  `zd3` varchar(100) DEFAULT NULL,
  `zd4` varchar(100) DEFAULT NULL,
  `zd5` varchar(100) DEFAULT NULL,
  `zd6` varchar(100) DEFAULT NULL,
  `zd7` varchar(100) DEFAULT NULL,
  `zd8` varchar(100) DEFAULT NULL,
  `zd9` varchar(100) DEFAULT NULL,
  `zd10` varchar(100) DEFAULT NULL,
  `zd11` varchar(100) DEFAULT NULL,
  `zd12` varchar(100) DEFAULT NULL,
  `zd13` varchar(100) DEFAULT NULL,
  `zd14` varchar(100) DEFAULT NULL,
  `zd15` varchar(100) DEFAULT NULL,
  `zd16` varchar(100) DEFAULT NULL,
  `zd17` varchar(100) DEFAULT NULL,
  `zd18` varchar(100) DEFAULT NULL,
  `zd19` varchar(100) DEFAULT NULL,
  `zd20` varchar(100) DEFAULT NULL,
  `zd21` varchar(100) DEFAULT NULL,
  `zd22` varchar(100) DEFAULT NULL,
  `zd23` varchar(100) DEFAULT NULL,
  `zd24` varchar(100) DEFAULT NULL,
  `zd25` varchar(100) DEFAULT NULL,
  `zd26` varchar(100) DEFAULT NULL,
  `zd27` varchar(100) DEFAULT NULL,
  `zd28` varchar(100) DEFAULT NULL,
  `zd29` varchar(100) DEFAULT NULL,
  `zd30` varchar(100) DEFAULT NULL,
  `zd31` varchar(100) DEFAULT NULL,
  `zd32` varchar(100) DEFAULT NULL,
  `zd33` varchar(100) DEFAULT NULL,
  `zd34` varchar(100) DEFAULT NULL,
  `zd35` varchar(100) DEFAULT NULL,
  `zd36` varchar(100) DEFAULT NULL,
  `zd37` varchar(100) DEFAULT NULL,
  `zd38` varchar(100) DEFAULT NULL,
  `zd39` varchar(100) DEFAULT NULL,
  `zd40` varchar(100) DEFAULT NULL,
  `zd41` varchar(100) DEFAULT NULL,
  `zd42` varchar(100) DEFAULT NULL,
  `zd43` varchar(100) DEFAULT NULL,
  `zd44` varchar(100) DEFAULT NULL,
  `zd45` varchar(100) DEFAULT NULL,
  `zd46` varchar(100) DEFAULT NULL,
  `zd47` varchar(100) DEFAULT NULL,
  `zd48` varchar(100) DEFAULT NULL,
  `zd49` varchar(100) DEFAULT NULL,
  `zd50` varchar(100) DEFAULT NULL,
  `zd51` varchar(100) DEFAULT NULL,
  `zd52` varchar(100) DEFAULT NULL,
  `zd53` varchar(100) DEFAULT NULL,
  `zd54` varchar(100) DEFAULT NULL,
  `zd55` varchar(100) DEFAULT NULL,
  `zd56` varchar(100) DEFAULT NULL,
  `zd57` varchar(100) DEFAULT NULL,
  `zd58` varchar(100) DEFAULT NULL,
  `zd59` varchar(100) DEFAULT NULL,
  `zd60` varchar(100) DEFAULT NULL,
  `zd61` varchar(100) DEFAULT NULL,
  `zd62` varchar(100) DEFAULT NULL,
  `zd63` varchar(100) DEFAULT NULL,
  `zd64` varchar(100) DEFAULT NULL,
  `zd65` varchar(100) DEFAULT NULL,
  `zd66` varchar(100) DEFAULT NULL,
  `zd67` varchar(100) DEFAULT NULL,
  `zd68` varchar(100) DEFAULT NULL,
  `zd69` varchar(100) DEFAULT NULL,
  `zd70` varchar(100) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_sjxz_temp`;
CREATE TABLE `bdc_sjxz_temp` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `zd1` varchar(200) DEFAULT NULL,
  `zd2` varchar(200) DEFAULT NULL,
  `zd3` varchar(200) DEFAULT NULL,
  `zd4` varchar(200) DEFAULT NULL,
  `zd5` varchar(200) DEFAULT NULL,
  `zd6` varchar(200) DEFAULT NULL,
  `zd7` varchar(200) DEFAULT NULL,
  `zd8` varchar(200) DEFAULT NULL,
  `zd9` varchar(200) DEFAULT NULL,
  `zd10` varchar(200) DEFAULT NULL,
  `zd11` varchar(200) DEFAULT NULL,
  `zd12` varchar(200) DEFAULT NULL,
  `zd13` varchar(200) DEFAULT NULL,
  `zd14` varchar(200) DEFAULT NULL,
  `zd15` varchar(200) DEFAULT NULL,
  `zd16` varchar(200) DEFAULT NULL,
  `zd17` varchar(200) DEFAULT NULL,
  `zd18` varchar(200) DEFAULT NULL,
  `zd19` varchar(200) DEFAULT NULL,
  `zd20` varchar(200) DEFAULT NULL,
  `zd21` varchar(200) DEFAULT NULL,
  `zd22` varchar(200) DEFAULT NULL,
  `zd23` varchar(200) DEFAULT NULL,
  `zd24` varchar(200) DEFAULT NULL,
  `zd25` varchar(200) DEFAULT NULL,
  `zd26` varchar(200) DEFAULT NULL,
  `zd27` varchar(200) DEFAULT NULL,
  `zd28` varchar(200) DEFAULT NULL,
  `zd29` varchar(200) DEFAULT NULL,
  `zd30` varchar(200) DEFAULT NULL,
  `zd31` varchar(200) DEFAULT NULL,
  `zd32` varchar(200) DEFAULT NULL,
  `zd33` varchar(200) DEFAULT NULL,
  `zd34` varchar(200) DEFAULT NULL,
  `zd35` varchar(200) DEFAULT NULL,
  `zd36` varchar(200) DEFAULT NULL,
  `zd37` varchar(200) DEFAULT NULL,
  `zd38` varchar(200) DEFAULT NULL,
  `zd39` varchar(200) DEFAULT NULL,
  `zd40` varchar(200) DEFAULT NULL,
  `zd41` varchar(200) DEFAULT NULL,
  `zd42` varchar(200) DEFAULT NULL,
  `zd43` varchar(200) DEFAULT NULL,
  `zd44` varchar(200) DEFAULT NULL,
  `zd45` varchar(200) DEFAULT NULL,
  `zd46` varchar(200) DEFAULT NULL,
  `zd47` varchar(200) DEFAULT NULL,
  `zd48` varchar(200) DEFAULT NULL,
  `zd49` varchar(200) DEFAULT NULL,
  `zd50` varchar(200) DEFAULT NULL,
  `zd51` varchar(200) DEFAULT NULL,
  `zd52` varchar(200) DEFAULT NULL,
  `zd53` varchar(200) DEFAULT NULL,
  `zd54` varchar(200) DEFAULT NULL,
  `zd55` varchar(200) DEFAULT NULL,
  `zd56` varchar(200) DEFAULT NULL,
  `zd57` varchar(200) DEFAULT NULL,
  `zd58` varchar(200) DEFAULT NULL,
  `zd59` varchar(200) DEFAULT NULL,
  `zd60` varchar(200) DEFAULT NULL,
  `zd61` varchar(200) DEFAULT NULL,
  `zd62` varchar(200) DEFAULT NULL,
  `zd63` varchar(200) DEFAULT NULL,
  `zd64` varchar(200) DEFAULT NULL,
  `zd65` varchar(200) DEFAULT NULL,
  `zd66` varchar(200) DEFAULT NULL,
  `zd67` varchar(200) DEFAULT NULL,
  `zd68` varchar(200) DEFAULT NULL,
  `zd69` varchar(200) DEFAULT NULL,
  `zd70` varchar(200) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `bdc_sjxz_temp_01` (`zd1`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_sjzbgs`;
CREATE TABLE `bdc_sjzbgs` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `sqlstr` varchar(4000) DEFAULT NULL,
  `csgs` int(11) DEFAULT NULL,
  `bj` int(11) DEFAULT NULL,
  `cs1` varchar(200) DEFAULT NULL,
  `cs2` varchar(200) DEFAULT NULL,
  `cs3` varchar(200) DEFAULT NULL,
  `cs4` varchar(200) DEFAULT NULL,
  `cs5` varchar(200) DEFAULT NULL,
  `bh` int(11) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_spdw`;
CREATE TABLE `bdc_spdw` (
  `DWBM` int(11) NOT NULL COMMENT '单位编码',
  `DWDM` varchar(10) NOT NULL COMMENT '单位代码',
  `DWMC` varchar(100) NOT NULL COMMENT '单位名称',
  `DWLXBM` smallint(6) NOT NULL COMMENT '单位类型编码',
  `SWJBM` int(11) NOT NULL COMMENT '税务局编码',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`DWBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='审批单位编码';

DROP TABLE IF EXISTS `bdc_spkj_temp`;
CREATE TABLE `bdc_spkj_temp` (
  `ID` int(11) NOT NULL AUTO_INCREMENT,
  `CZRQ` int(11) DEFAULT NULL COMMENT '操作日期',
  `QYNM` int(11) DEFAULT NULL COMMENT '企业内码',
  `SBH` int(11) DEFAULT NULL COMMENT '识别号',
  `XH` int(11) DEFAULT NULL COMMENT '序号',
  `CZYBM` int(11) DEFAULT NULL COMMENT '操作员编码',
  `DJZCLXBM` int(11) DEFAULT NULL COMMENT '登记注册类型编码',
  `CZFPBM` int(11) DEFAULT NULL COMMENT '财政分片编码',
  `SSQSRQ` int(11) DEFAULT NULL COMMENT '所属起始日期',
  `SSZZRQ` int(11) DEFAULT NULL COMMENT '所属终止日期',
  `SBXJRQ` int(11) DEFAULT '99999' COMMENT '申报限缴日期',
  `YYKKRQ` int(11) DEFAULT '99999' COMMENT '预约扣款日期',
  `SZBM` int(11) DEFAULT NULL COMMENT '税种编码',
  `ZSPMBM` int(11) DEFAULT NULL COMMENT '征收品目编码',
  `SMMC` varchar(60) NOT NULL COMMENT '目税名称',
  `SZMC` varchar(60) DEFAULT NULL COMMENT '税种名称',
  `YSJCBM` int(11) DEFAULT NULL COMMENT '预算级次编码',
  `KXSRLXBM` int(11) DEFAULT '0' COMMENT '款项收入类型编码',
  `DKDJBM` int(11) DEFAULT '2' COMMENT '代扣代缴编码',
  `YSSR` decimal(16,2) DEFAULT '0.00' COMMENT '应税收入',
  `SBJSJ` decimal(16,2) DEFAULT '0.00' COMMENT '申报计税金',
  `JCXMS` decimal(16,2) DEFAULT '0.00' COMMENT '减除项目数',
  `SL` decimal(11,6) DEFAULT '0.000000' COMMENT '税率',
  `KCS` decimal(12,2) DEFAULT '0.00' COMMENT '扣除数',
  `KJS` decimal(12,2) DEFAULT '0.00' COMMENT '扣缴数',
  `YJS` decimal(12,2) DEFAULT '0.00' COMMENT '已交数',
  `YZSJ` decimal(12,2) DEFAULT '0.00' COMMENT '应征税金',
  `KPJE` decimal(12,2) DEFAULT '0.00' COMMENT '票开金额',
  `KPS` decimal(12,2) DEFAULT '0.00' COMMENT '开票数',
  `JMS` decimal(12,2) DEFAULT '0.00' COMMENT '减免数',
  `DJS` decimal(12,2) DEFAULT '0.00' COMMENT '抵交数',
  `LSBBJ` tinyint(4) DEFAULT NULL COMMENT '零申报标记',
  `SBZFRQ` int(11) DEFAULT NULL COMMENT '申报作废日期',
  `SBZFRBM` int(11) DEFAULT NULL COMMENT '申报作废人编码',
  `KPRQ` int(11) DEFAULT NULL COMMENT '开票日期',
  `RKRQ` int(11) DEFAULT '99999' COMMENT '入库日期',
  `HM_JKD` int(11) DEFAULT NULL COMMENT '交款单号码',
  `KPR_JKD` int(11) DEFAULT NULL COMMENT '交款单开票人',
  `KPRQ_JKD` int(11) DEFAULT NULL COMMENT '交款单开票日期',
  `DFJSBJ` int(11) DEFAULT NULL,
  `JSGSBM` tinyint(1) DEFAULT NULL,
  `ZSXH` int(11) DEFAULT NULL,
  `FSXH` int(11) DEFAULT NULL,
  `KSSL` int(11) DEFAULT '0',
  `QYBJ` varchar(60) DEFAULT NULL,
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  `PJMC` varchar(60) DEFAULT NULL,
  `PJBM` int(11) DEFAULT NULL,
  `ZGMC` varchar(60) DEFAULT NULL,
  `ZGBM` int(11) DEFAULT NULL,
  `FS` int(11) DEFAULT NULL,
  `QSHM` int(11) DEFAULT NULL,
  `ZZHM` int(11) DEFAULT NULL,
  `BL` double(12,4) DEFAULT NULL,
  PRIMARY KEY (`ID`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='税票开具临时表';

DROP TABLE IF EXISTS `bdc_sqlyj`;
CREATE TABLE `bdc_sqlyj` (
  `HSBH` int(11) NOT NULL DEFAULT '0',
  `dm` int(11) NOT NULL DEFAULT '0',
  `xh` int(11) NOT NULL DEFAULT '0',
  `sqlstr` varchar(1000) DEFAULT NULL,
  `CSGS` int(11) DEFAULT NULL COMMENT '参数个数',
  `CSLX` int(11) NOT NULL DEFAULT '0' COMMENT '0、注解 1、外传参数 2、结果集参数 3、补序号 ',
  `CS` int(11) DEFAULT NULL,
  `memo` varchar(500) DEFAULT NULL,
  PRIMARY KEY (`HSBH`,`dm`,`xh`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_swdjzb`;
CREATE TABLE `bdc_swdjzb` (
  `QYNM` varchar(40) NOT NULL DEFAULT '' COMMENT '企业内码',
  `NSRSBH` varchar(30) NOT NULL COMMENT '纳税人识别号',
  `QYID` varchar(30) NOT NULL COMMENT '地税编码',
  `DYQYNM` varchar(40) DEFAULT NULL COMMENT '地税企业内码',
  `QYMC` varchar(100) NOT NULL COMMENT '企业名称',
  `DJZCLXBM` smallint(6) NOT NULL COMMENT '登记注册类型编码',
  `DZ` varchar(100) DEFAULT NULL COMMENT '地址',
  `DEQYBJ` tinyint(4) NOT NULL DEFAULT '0' COMMENT '定额企业标志',
  `LXDH` varchar(30) DEFAULT NULL COMMENT '联系电话',
  `JAZZBM` tinyint(4) DEFAULT NULL COMMENT '建安资质',
  `KFZZBM` tinyint(4) DEFAULT NULL COMMENT '开发资质',
  `CZFPBM` int(11) NOT NULL COMMENT '财政分片编码',
  `ZCZJ` decimal(16,2) DEFAULT NULL COMMENT '注册资金',
  `KFZZPZJGBM` int(11) DEFAULT NULL COMMENT '开发资质批准机关编码',
  `JZZZPSZJGBM` int(11) DEFAULT NULL COMMENT '建筑资质批准机关编码',
  `MZHBJ` tinyint(4) NOT NULL DEFAULT '0' COMMENT '门征户标记',
  `SWBMBM` int(11) NOT NULL COMMENT '税务部门编码',
  `CSBJ` tinyint(4) NOT NULL DEFAULT '2' COMMENT '传送标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`QYNM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='税务登记主表';

DROP TABLE IF EXISTS `bdc_tddjb`;
CREATE TABLE `bdc_tddjb` (
  `TDNM` varchar(40) NOT NULL COMMENT '土地内码',
  `TDBM_CZRQ_DS` int(11) DEFAULT NULL COMMENT '土地编码_操作日期',
  `TDBM_CZYBM_DS` int(11) DEFAULT NULL COMMENT '土地编码_操作员编码',
  `TDBM_SBH_DS` int(11) DEFAULT NULL COMMENT '土地编码_识别号',
  `TDMC` varchar(100) NOT NULL COMMENT '土地名称',
  `TDDJBM` int(11) NOT NULL COMMENT '土地等级编码',
  `TDMJ` decimal(12,4) NOT NULL DEFAULT '0.0000' COMMENT '土地面积',
  `HDFSBM` int(11) NOT NULL COMMENT '获等方式编码',
  `HTBH` varchar(30) DEFAULT NULL COMMENT '合同编号',
  `HTQSRQ` int(11) NOT NULL DEFAULT '99999999' COMMENT '合同起始日期',
  `HTZZRQ` int(11) NOT NULL DEFAULT '99999999' COMMENT '合同终止日期',
  `CRJ` decimal(16,2) NOT NULL DEFAULT '0.00' COMMENT '出让金',
  `DWBM_TDSYZ` int(11) DEFAULT NULL COMMENT '土地使用证发放单位编码',
  `TDSYZBH` varchar(30) DEFAULT NULL COMMENT '土地使用证编号',
  `TDSYZQDSJ` int(11) NOT NULL DEFAULT '99999999' COMMENT '土地使用证取得时间',
  `HTQDRQ` int(11) NOT NULL DEFAULT '99999999' COMMENT '合同签署日期',
  `TDJFRQ` int(11) NOT NULL DEFAULT '99999999' COMMENT '土地交付日期',
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `DKBH` varchar(40) DEFAULT NULL,
  `CSBJ` tinyint(4) NOT NULL DEFAULT '2' COMMENT '传送标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`TDNM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='土地登记表';

DROP TABLE IF EXISTS `bdc_tzydf`;
CREATE TABLE `bdc_tzydf` (
  `NM` varchar(40) NOT NULL DEFAULT '',
  `CZRQ_DS` int(11) DEFAULT NULL,
  `CZYBM_DS` int(11) DEFAULT NULL,
  `SBH_DS` int(11) DEFAULT NULL,
  `FLBJ` int(11) NOT NULL COMMENT '分类标记',
  `SWBMBM` int(11) NOT NULL,
  `YXQSRQ` int(11) NOT NULL,
  `YXZZRQ` int(11) NOT NULL,
  `BT` varchar(254) DEFAULT NULL,
  `NR` varchar(400) DEFAULT NULL,
  `NR1` varchar(100) DEFAULT NULL,
  `NR2` varchar(100) DEFAULT NULL,
  `NR3` varchar(100) DEFAULT NULL,
  `NR4` varchar(100) DEFAULT NULL,
  `NM_GL` varchar(40) DEFAULT NULL,
  `CZRQ_GL` int(11) DEFAULT NULL,
  `CZYBM_GL` int(11) DEFAULT NULL,
  `SBH_GL` int(11) DEFAULT NULL,
  `QY_CZRQ` int(11) DEFAULT NULL,
  `QY_CZYBM` int(11) DEFAULT NULL,
  `SFYD` int(11) DEFAULT '0' COMMENT '是否已经阅读 1已经读 0 未读',
  `CSBJ` int(11) DEFAULT NULL,
  PRIMARY KEY (`NM`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_xgfphm`;
CREATE TABLE `bdc_xgfphm` (
  `fphm` int(11) NOT NULL DEFAULT '0',
  `fpbm` int(11) NOT NULL DEFAULT '0',
  `zgbm` int(11) NOT NULL DEFAULT '0',
  `xh` int(11) NOT NULL DEFAULT '0',
  `mj` decimal(12,4) DEFAULT NULL,
  `dj` decimal(12,6) DEFAULT NULL,
  `csbj` int(11) DEFAULT NULL,
  PRIMARY KEY (`fphm`,`fpbm`,`zgbm`,`xh`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_xmfcdyb_tmp`;
CREATE TABLE `bdc_xmfcdyb_tmp` (
  `XMNM` varchar(40) DEFAULT NULL COMMENT '项目内码',
  `FCNM` varchar(40) DEFAULT NULL COMMENT '房产内码',
  `FCLXBM` int(11) DEFAULT NULL COMMENT '房产类型编码'
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_xmmbdyb`;
CREATE TABLE `bdc_xmmbdyb` (
  `SWJBM` int(11) NOT NULL COMMENT '税务局编码',
  `XMLBBM` int(11) NOT NULL DEFAULT '0' COMMENT '项目类别编码',
  `HYBM` int(11) NOT NULL DEFAULT '0' COMMENT '行业编码',
  `XMMBBM` int(11) NOT NULL COMMENT '项目模板编码',
  `XYZZRQ` int(11) NOT NULL DEFAULT '99999999' COMMENT '有效终止日期',
  `XMMB` varchar(100) DEFAULT NULL COMMENT '项目模板',
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `QYBJ` tinyint(4) DEFAULT '0',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`SWJBM`,`XMLBBM`,`HYBM`,`XMMBBM`,`XYZZRQ`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='项目税种(模板)对应表';

DROP TABLE IF EXISTS `bdc_xmskjhqkb`;
CREATE TABLE `bdc_xmskjhqkb` (
  `xmnm` varchar(40) NOT NULL DEFAULT '',
  `czrq_ds` int(11) DEFAULT NULL,
  `czybm_ds` int(11) DEFAULT NULL,
  `sbh_ds` int(11) DEFAULT NULL,
  `xh` int(11) NOT NULL,
  `xmlbbm` int(11) DEFAULT NULL,
  `fkrq` int(11) DEFAULT NULL,
  `je` double DEFAULT NULL,
  `czrq` int(11) DEFAULT NULL,
  `czybm` int(11) DEFAULT NULL,
  `sbh` int(11) DEFAULT NULL,
  `zxrq` int(11) DEFAULT NULL,
  `zxrbm` int(11) DEFAULT NULL,
  `jym` varchar(32) DEFAULT NULL,
  PRIMARY KEY (`xmnm`,`xh`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_yskzxsdyb`;
CREATE TABLE `bdc_yskzxsdyb` (
  `FPHM_XS` int(11) NOT NULL COMMENT '发票号码(销售)',
  `FPBM_XS` int(11) NOT NULL COMMENT '发票编码(销售)',
  `ZGBM_XS` int(11) NOT NULL COMMENT '字轨编码(销售)',
  `XH_XS` int(11) NOT NULL COMMENT '序号(销售)',
  `XH` int(11) NOT NULL COMMENT '序号',
  `FPHM_YS` int(11) NOT NULL COMMENT '发票号码(预售)',
  `FPBM_YS` int(11) NOT NULL COMMENT '发票编码(预售)',
  `ZGBM_YS` int(11) NOT NULL COMMENT '字轨编码(预售)',
  `XH_YS` int(11) NOT NULL COMMENT '序号(预售)',
  `JE` decimal(16,2) NOT NULL COMMENT '金额',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`FPHM_XS`,`FPBM_XS`,`ZGBM_XS`,`XH_XS`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='预收款转销售对应表';

DROP TABLE IF EXISTS `bdc_zrrxxb`;
CREATE TABLE `bdc_zrrxxb` (
  `XM` varchar(30) NOT NULL COMMENT '姓名',
  `ZJLXBM` int(11) NOT NULL COMMENT '证件类型',
  `ZJH` varchar(30) NOT NULL COMMENT '证件号',
  `XB` tinyint(4) NOT NULL COMMENT '性别',
  `JTDZ` varchar(100) DEFAULT NULL COMMENT '家庭地址',
  `SJHM` varchar(30) DEFAULT NULL COMMENT '手机号码',
  `DWDHHM` varchar(30) DEFAULT NULL COMMENT '单位电话号码',
  `GJBM` smallint(6) NOT NULL COMMENT '国籍',
  `WHCDBM` tinyint(4) NOT NULL COMMENT '文化程度',
  `JTDH` varchar(30) DEFAULT NULL COMMENT '家庭电话',
  `CSRQ` int(11) NOT NULL,
  `CSBJ` tinyint(4) NOT NULL DEFAULT '2' COMMENT '传送标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`ZJLXBM`,`ZJH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='自然人信息表';

DROP TABLE IF EXISTS `bdc_zsmb_tmp`;
CREATE TABLE `bdc_zsmb_tmp` (
  `XMLBBM` decimal(11,0) NOT NULL COMMENT '项目类别编码',
  `XMNM` varchar(40) NOT NULL DEFAULT '' COMMENT '项目内码',
  `XH` int(11) NOT NULL,
  `DKDJBJ` int(11) NOT NULL,
  `SR` decimal(16,2) NOT NULL,
  `FLAG` int(11) NOT NULL DEFAULT '0',
  PRIMARY KEY (`XMLBBM`,`XMNM`,`XH`,`DKDJBJ`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdc_zsqk`;
CREATE TABLE `bdc_zsqk` (
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `QYNM` varchar(40) NOT NULL DEFAULT '' COMMENT '企业内码',
  `SBH` int(11) NOT NULL COMMENT '识别号',
  `XH` int(11) NOT NULL COMMENT '序号',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `DJZCLXBM` int(11) NOT NULL COMMENT '登记注册类型编码',
  `CZFPBM` int(11) NOT NULL COMMENT '财政分片编码',
  `SSQSRQ` int(11) NOT NULL COMMENT '所属起始日期',
  `SSZZRQ` int(11) NOT NULL COMMENT '所属终止日期',
  `SBXJRQ` int(11) DEFAULT '99991231' COMMENT '申报限缴日期',
  `YYKKRQ` int(11) DEFAULT '99991231' COMMENT '预约扣款日期',
  `SZBM` int(11) DEFAULT NULL COMMENT '税种编码',
  `ZSPMBM` int(11) NOT NULL COMMENT '征收品目编码',
  `YSJCBM` int(11) NOT NULL COMMENT '预算级次编码',
  `KXSRLXBM` int(11) NOT NULL DEFAULT '10' COMMENT '款项收入类型编码',
  `DKDJBM` int(11) NOT NULL DEFAULT '2' COMMENT '代扣代缴编码',
  `YSSR` decimal(16,2) NOT NULL DEFAULT '0.00' COMMENT '应税收入',
  `SBJSJ` decimal(16,2) NOT NULL DEFAULT '0.00' COMMENT '申报计税金',
  `JCXMS` decimal(16,2) NOT NULL DEFAULT '0.00' COMMENT '减除项目数',
  `SL` decimal(11,6) NOT NULL DEFAULT '0.000000' COMMENT '税率',
  `KCS` decimal(12,2) NOT NULL DEFAULT '0.00' COMMENT '扣除数',
  `KJS` decimal(12,2) NOT NULL DEFAULT '0.00' COMMENT '扣缴数',
  `YJS` decimal(12,2) NOT NULL DEFAULT '0.00' COMMENT '已交数',
  `YZSJ` decimal(12,2) NOT NULL DEFAULT '0.00' COMMENT '应征税金',
  `KPS` decimal(12,2) NOT NULL DEFAULT '0.00' COMMENT '开票数',
  `JMS` decimal(12,2) NOT NULL DEFAULT '0.00' COMMENT '减免数',
  `DJS` decimal(12,2) NOT NULL DEFAULT '0.00' COMMENT '抵交数',
  `LSBBJ` tinyint(4) DEFAULT NULL COMMENT '零申报标记',
  `SBZFRQ` int(11) DEFAULT NULL COMMENT '申报作废日期',
  `SBZFRBM` int(11) DEFAULT NULL COMMENT '申报作废人编码',
  `KPRQ` int(11) NOT NULL COMMENT '开票日期',
  `RKRQ` int(11) NOT NULL DEFAULT '99999' COMMENT '入库日期',
  `DEBJ` tinyint(4) NOT NULL DEFAULT '0' COMMENT '定额标记',
  `HM_JKD` int(11) DEFAULT NULL COMMENT '交款单号码',
  `KPR_JKD` int(11) DEFAULT NULL COMMENT '交款单开票人',
  `KPRQ_JKD` int(11) DEFAULT NULL COMMENT '交款单开票日期',
  `KPJE` decimal(12,2) DEFAULT '0.00' COMMENT '票开金额',
  `CSBJ` int(11) DEFAULT '2',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  `DZ` varchar(100) DEFAULT NULL,
  PRIMARY KEY (`CZRQ`,`QYNM`,`SBH`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='征收情况表';

DROP TABLE IF EXISTS `bdc_zsqk_mz`;
CREATE TABLE `bdc_zsqk_mz` (
  `CZRQ` int(11) NOT NULL,
  `QYNM` varchar(40) NOT NULL,
  `SBH` int(11) NOT NULL,
  `CZYBM` int(11) NOT NULL,
  `NSHMC` varchar(60) DEFAULT NULL,
  `NSHDZ` varchar(100) DEFAULT NULL,
  `ZJLXBM` int(11) NOT NULL,
  `ZJH` varchar(30) NOT NULL,
  `JYM` varchar(32) DEFAULT NULL,
  PRIMARY KEY (`CZRQ`,`QYNM`,`SBH`,`CZYBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdcjzy_xm_tmp`;
CREATE TABLE `bdcjzy_xm_tmp` (
  `XMNM` varchar(40) NOT NULL DEFAULT '' COMMENT '项目内码',
  `XMLBBM` int(11) DEFAULT NULL COMMENT '项目类别编码',
  `XMMBBM` int(11) DEFAULT NULL COMMENT '项目模板编码',
  `JZMJ` decimal(12,4) DEFAULT '0.0000' COMMENT '建筑面积',
  `KSMJ` decimal(12,4) DEFAULT '0.0000' COMMENT '可售面积',
  `XMMC` varchar(100) DEFAULT NULL COMMENT '项目名称',
  `FLAG` int(11) DEFAULT NULL,
  `SFCZFBGC` int(11) DEFAULT '0' COMMENT '是否存在分包工程',
  `YSMJ` decimal(12,4) DEFAULT '0.0000' COMMENT '已售面积',
  `TDDJ` varchar(30) DEFAULT NULL COMMENT '土地等级',
  `CZFP_BM` int(11) DEFAULT NULL COMMENT '财政分片编码',
  `CZRQ_DS` int(11) DEFAULT NULL,
  `CZYBM_DS` int(11) DEFAULT NULL,
  `SBH_DS` int(11) DEFAULT NULL,
  `DTYZBJ` tinyint(4) DEFAULT NULL COMMENT '动态预征标记',
  PRIMARY KEY (`XMNM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdcjzy_zhsbzb_tmp`;
CREATE TABLE `bdcjzy_zhsbzb_tmp` (
  `sz` varchar(50) DEFAULT NULL,
  `sm` varchar(50) DEFAULT NULL,
  `ssqsrq` int(11) DEFAULT NULL,
  `ssjsrq` int(11) DEFAULT NULL,
  `czfpbm` int(11) DEFAULT NULL,
  `SBXJRQ` int(11) DEFAULT NULL,
  `YSJCBM` int(11) DEFAULT NULL,
  `DKDJBJ` tinyint(4) DEFAULT NULL,
  `YYKKRQ` int(11) DEFAULT NULL,
  `sr` decimal(16,2) DEFAULT NULL,
  `YJCXMJE` decimal(16,2) DEFAULT NULL,
  `JSYJ` decimal(16,2) DEFAULT NULL,
  `MSSL` decimal(16,2) DEFAULT NULL,
  `SL` decimal(11,6) DEFAULT NULL,
  `BQYNSE` decimal(16,2) DEFAULT NULL,
  `BKBJSE` decimal(16,2) DEFAULT NULL,
  `JMSEWX` decimal(16,2) DEFAULT NULL,
  `JMSEX` decimal(16,2) DEFAULT NULL,
  `PZHJSE` decimal(16,2) DEFAULT NULL,
  `QQDJSE` decimal(16,2) DEFAULT NULL,
  `BQYBSE` decimal(16,2) DEFAULT NULL,
  `JFRS` decimal(16,2) DEFAULT NULL,
  `ROWID` int(18) NOT NULL AUTO_INCREMENT,
  `CZRQ_ZJ` int(11) DEFAULT NULL,
  `QYNM_ZJ` int(11) DEFAULT NULL,
  `SBH_ZJ` int(11) DEFAULT NULL,
  `XH_ZJ` int(11) DEFAULT NULL,
  `ZSPMBM` int(11) DEFAULT NULL,
  `CZYBM_ZJ` int(11) DEFAULT NULL,
  PRIMARY KEY (`ROWID`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bdjcb_zdlb`;
CREATE TABLE `bdjcb_zdlb` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `xh` int(11) DEFAULT NULL,
  `zwmc` varchar(50) DEFAULT NULL,
  `name` varchar(50) DEFAULT NULL,
  `type` varchar(50) DEFAULT NULL,
  `bj` varchar(1) DEFAULT NULL,
  `bm` varchar(50) DEFAULT NULL,
  `tablename` varchar(50) DEFAULT NULL,
  `sfwk` varchar(1) CHARACTER SET latin1 DEFAULT NULL,
  `showYN` int(11) DEFAULT '1',
  `default` varchar(50) DEFAULT NULL,
  `memo` varchar(200) DEFAULT NULL,
  `GLTablename` varchar(50) DEFAULT NULL COMMENT '关联表名称',
  `GLFieldName` varchar(50) DEFAULT NULL COMMENT '关联表的字段名称',
  `JMXS` varchar(200) DEFAULT NULL COMMENT '界面显示的值',
  `JMXSTEXT` varchar(200) DEFAULT NULL,
  `JMKJ_LX` varchar(100) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bm_bdckfzz`;
CREATE TABLE `bm_bdckfzz` (
  `BDCKFZZBM` int(11) NOT NULL COMMENT '不动产开发资质编码',
  `BDCKFZZDM` varchar(10) NOT NULL COMMENT '不动产开发资质代码',
  `BDCKFZZ` varchar(60) NOT NULL COMMENT '不动产开发资质',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`BDCKFZZBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='不动产开发资质';

DROP TABLE IF EXISTS `bm_bds_jsfs`;
CREATE TABLE `bm_bds_jsfs` (
  `JSFSBM` int(11) NOT NULL COMMENT '结算方式编码',
  `JSFS` varchar(40) NOT NULL COMMENT '结算方式',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`JSFSBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='结算方式编码';

DROP TABLE IF EXISTS `bm_bm`;
CREATE TABLE `bm_bm` (
  `PJLXBM` int(11) NOT NULL DEFAULT '0',
  `PJLXMC` varchar(30) DEFAULT NULL,
  `XMLBMC` varchar(30) DEFAULT NULL,
  PRIMARY KEY (`PJLXBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bm_cbfs`;
CREATE TABLE `bm_cbfs` (
  `CBFSBM` int(11) NOT NULL COMMENT '承包方式编码',
  `CBFSDM` varchar(10) NOT NULL COMMENT '承包方式代码',
  `CBFS` varchar(60) NOT NULL COMMENT '承包方式',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CBFSBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='承包方式编码';

DROP TABLE IF EXISTS `bm_cclx`;
CREATE TABLE `bm_cclx` (
  `CCLXBM` smallint(6) NOT NULL,
  `CCLX` varchar(100) NOT NULL,
  `QYBJ` tinyint(4) NOT NULL,
  `JYM` varchar(32) DEFAULT NULL,
  PRIMARY KEY (`CCLXBM`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bm_cdxmdyb`;
CREATE TABLE `bm_cdxmdyb` (
  `XMZLBM` tinyint(4) NOT NULL COMMENT '项目种类编码',
  `CDBM` int(11) NOT NULL COMMENT '菜单编码',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`XMZLBM`,`CDBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='菜单项目对应表';

DROP TABLE IF EXISTS `bm_ckbm`;
CREATE TABLE `bm_ckbm` (
  `CKBM` int(11) NOT NULL COMMENT '仓库编码',
  `CKMC` varchar(30) NOT NULL COMMENT '仓库名称',
  `ZCKBJ` tinyint(4) NOT NULL DEFAULT '0' COMMENT '总仓库标记',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CKBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='仓库编码表';

DROP TABLE IF EXISTS `bm_czfpb`;
CREATE TABLE `bm_czfpb` (
  `CZFPBM` int(11) NOT NULL COMMENT '财政分片编码',
  `CZFP` varchar(80) NOT NULL COMMENT '财政分片',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CZFPBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='财政分片表';

DROP TABLE IF EXISTS `bm_czfs`;
CREATE TABLE `bm_czfs` (
  `CZFSBM` int(11) NOT NULL COMMENT '处置方式编码',
  `CZFSDM` varchar(10) NOT NULL COMMENT '处置方式代码',
  `CZFS` varchar(60) NOT NULL COMMENT '处置方式',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CZFSBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='处置方式';

DROP TABLE IF EXISTS `bm_czxg`;
CREATE TABLE `bm_czxg` (
  `GUID` varchar(50) NOT NULL,
  `ID` int(11) NOT NULL,
  `WJ` blob,
  `CZY` int(11) NOT NULL,
  `QT` varchar(200) DEFAULT NULL,
  `InputMethod` varchar(1200) DEFAULT NULL,
  `quitsave` int(11) DEFAULT NULL,
  PRIMARY KEY (`GUID`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bm_czy`;
CREATE TABLE `bm_czy` (
  `CZYID` varchar(50) NOT NULL COMMENT '操作员编号',
  `PWD` varchar(50) NOT NULL COMMENT '操作员密码',
  `CZYNAME` varchar(50) NOT NULL COMMENT '操作员姓名',
  `CZYDLM` varchar(20) NOT NULL COMMENT '操作员登陆名',
  `SXBJ` tinyint(4) NOT NULL DEFAULT '0' COMMENT '属性标记',
  `IP` varchar(20) DEFAULT NULL COMMENT 'IP地址',
  `HDZT` int(11) DEFAULT '0',
  `QYBJ` int(11) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `QYBJTemp` varchar(60) DEFAULT '启用',
  `JYM` varchar(32) DEFAULT '',
  PRIMARY KEY (`CZYID`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='操作员表';

DROP TABLE IF EXISTS `bm_czydygsdyb`;
CREATE TABLE `bm_czydygsdyb` (
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `PJLXBM` int(11) NOT NULL COMMENT '票据类型编码',
  `PJBM` int(11) NOT NULL COMMENT '票据编码',
  `PJZGBM` int(11) NOT NULL COMMENT '票据字规编码',
  `DYSYBM` int(11) NOT NULL COMMENT '打印式样编码',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CZYBM`,`PJLXBM`,`PJBM`,`PJZGBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='操作员票证打印格式对应表';

DROP TABLE IF EXISTS `bm_czyqx`;
CREATE TABLE `bm_czyqx` (
  `CZYID` varchar(50) NOT NULL COMMENT '操作员编号',
  `XH` int(11) NOT NULL COMMENT '序号',
  `JSBM` int(11) NOT NULL COMMENT '角色编码',
  `JSbool` tinyint(1) DEFAULT '1',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CZYID`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='操作员权限表';

DROP TABLE IF EXISTS `bm_dkdjbm`;
CREATE TABLE `bm_dkdjbm` (
  `DKDJBM` tinyint(4) NOT NULL COMMENT '代扣代缴编码',
  `DKDJ` varchar(50) NOT NULL COMMENT '代扣代缴名称',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`DKDJBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='代扣代缴编码表';

DROP TABLE IF EXISTS `bm_dmdyb`;
CREATE TABLE `bm_dmdyb` (
  `ID` int(11) NOT NULL AUTO_INCREMENT,
  `dm` varchar(50) CHARACTER SET gbk DEFAULT NULL,
  `bm` varchar(50) CHARACTER SET gbk DEFAULT NULL,
  `fcount` int(11) DEFAULT NULL,
  `fList` varchar(1000) CHARACTER SET gbk DEFAULT NULL,
  `memo` varchar(200) CHARACTER SET gbk DEFAULT NULL,
  `bj` tinyint(4) DEFAULT '0' COMMENT '1上传0下载',
  `UpdateKey` varchar(50) CHARACTER SET gbk DEFAULT NULL COMMENT '更新时的主键名称',
  `CreateKey` tinyint(4) DEFAULT '0' COMMENT '新增记录的时候主键是否需要重新创建  1 需要 0不需要',
  `THQYNM` varchar(200) CHARACTER SET gbk DEFAULT NULL,
  `THXMNM` varchar(200) CHARACTER SET gbk DEFAULT NULL,
  `GLFieldList` varchar(200) CHARACTER SET gbk DEFAULT NULL,
  `GLTableN` varchar(200) CHARACTER SET gbk DEFAULT NULL,
  `GLFieldV` varchar(200) CHARACTER SET gbk DEFAULT NULL,
  PRIMARY KEY (`ID`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

DROP TABLE IF EXISTS `bm_dysy`;
CREATE TABLE `bm_dysy` (
  `DYSYBM` int(11) NOT NULL COMMENT '打印式样编码',
  `DYSY` varchar(40) NOT NULL COMMENT '打印式样',
  `DYSYMS` varchar(100) DEFAULT NULL COMMENT '打印式样描述',
  `DYSYNR` text COMMENT '印打样式内容',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`DYSYBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='打印式样编码';

DROP TABLE IF EXISTS `bm_dz`;
CREATE TABLE `bm_dz` (
  `DZBM` int(11) NOT NULL COMMENT '地址编码',
  `DZ` varchar(80) NOT NULL COMMENT '地址',
  `DZCJBM` smallint(6) NOT NULL COMMENT '地址层级编码',
  `DZBM_SJ` int(11) NOT NULL COMMENT '上级地址编码',
  `ZDCBJ` tinyint(4) NOT NULL COMMENT '最底层标记',
  `CJBJ` tinyint(4) NOT NULL COMMENT '层级标记(1-一层;2-二层)',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `LSDZBJ` tinyint(4) DEFAULT NULL,
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`DZBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='编码地址';

DROP TABLE IF EXISTS `bm_fclx`;
CREATE TABLE `bm_fclx` (
  `FCLXBM` int(11) NOT NULL COMMENT '房产类型编码',
  `FCLXDM` varchar(10) NOT NULL COMMENT '房产类型代码',
  `FCLX` varchar(40) NOT NULL COMMENT '房产类型',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`FCLXBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='房产类型表';

DROP TABLE IF EXISTS `bm_gclx`;
CREATE TABLE `bm_gclx` (
  `GCLXBM` int(11) NOT NULL COMMENT '工程类型编码',
  `GCLXDM` varchar(10) NOT NULL COMMENT '工程类型代码',
  `GCLX` varchar(60) NOT NULL COMMENT '工程类型',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`GCLXBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='工程类型编码';

DROP TABLE IF EXISTS `bm_gj`;
CREATE TABLE `bm_gj` (
  `GJBM` smallint(6) NOT NULL COMMENT '国籍编码',
  `GJ` varchar(40) NOT NULL COMMENT '国籍',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`GJBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='国籍';

DROP TABLE IF EXISTS `bm_hdfs`;
CREATE TABLE `bm_hdfs` (
  `HDFSBM` int(11) NOT NULL COMMENT '获得方式编码',
  `HDFSDM` varchar(10) NOT NULL COMMENT '获得方式代码',
  `HDFS` varchar(50) NOT NULL COMMENT '获得方式',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`HDFSBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='获得方式';

DROP TABLE IF EXISTS `bm_htlx`;
CREATE TABLE `bm_htlx` (
  `HTLXBM` int(11) NOT NULL COMMENT '合同类型编码',
  `HTLX` varchar(40) NOT NULL COMMENT '合同类型',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`HTLXBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='合同类型编码';

DROP TABLE IF EXISTS `bm_hxlx`;
CREATE TABLE `bm_hxlx` (
  `HXLXID` int(11) NOT NULL AUTO_INCREMENT,
  `BM` int(11) NOT NULL,
  `MC` varchar(30) NOT NULL,
  `QYBJ` int(11) NOT NULL DEFAULT '1',
  PRIMARY KEY (`HXLXID`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bm_hxlxbm`;
CREATE TABLE `bm_hxlxbm` (
  `HXLXBM` int(11) NOT NULL COMMENT '核销类型编码',
  `HXLXMC` varchar(60) NOT NULL COMMENT '核销类型名称',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`HXLXBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='核销类型编码表';

DROP TABLE IF EXISTS `bm_hymb`;
CREATE TABLE `bm_hymb` (
  `MBBM` int(11) NOT NULL COMMENT '模版编码',
  `XH` varchar(40) NOT NULL COMMENT '序号',
  `ZSPMBM` int(11) NOT NULL COMMENT '征收品目编码',
  `YSJCBM` tinyint(4) NOT NULL COMMENT '预算级次编码',
  `DKDJBJ` tinyint(4) NOT NULL COMMENT '代扣代缴标记',
  `SL` decimal(11,6) NOT NULL COMMENT '税率',
  `JSGSBM` tinyint(4) NOT NULL COMMENT '计算公式编码',
  `DFJSBJ` tinyint(4) NOT NULL COMMENT '带附加税标记',
  `ZSXH` varchar(40) NOT NULL COMMENT '主税序号',
  `FSXH` varchar(40) NOT NULL COMMENT '副税序号',
  `NSQXBM` int(11) NOT NULL COMMENT '纳税期限编码',
  `BL` decimal(11,6) DEFAULT NULL COMMENT '比例',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`MBBM`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='编码行业模板';

DROP TABLE IF EXISTS `bm_hymb_tmp`;
CREATE TABLE `bm_hymb_tmp` (
  `XMLBBM` int(11) NOT NULL DEFAULT '0' COMMENT '项目类别编码',
  `XMNM` varchar(40) NOT NULL DEFAULT '' COMMENT '项目内码',
  `JZMJ` decimal(12,4) DEFAULT '0.0000' COMMENT '建筑面积',
  `KSMJ` decimal(12,4) DEFAULT '0.0000' COMMENT '可售面积',
  `XMMBBM` int(11) DEFAULT NULL COMMENT '项目模板编码',
  `ZSPMBM` int(11) DEFAULT NULL COMMENT '征收品目编码',
  `DKDJBJ` tinyint(4) NOT NULL DEFAULT '0' COMMENT '代扣代缴标记',
  `SL` decimal(11,6) DEFAULT '1.000000' COMMENT '税率',
  `JSGSBM` tinyint(4) DEFAULT NULL COMMENT '计算公司编码',
  `DFJSBJ` tinyint(4) DEFAULT NULL COMMENT '带附加税标记',
  `ZSXH` int(11) DEFAULT NULL COMMENT '主税序号',
  `FSXH` int(11) DEFAULT NULL COMMENT '副税序号',
  `NSQXBM` int(11) DEFAULT NULL COMMENT '纳税期限编码',
  `BL` decimal(11,6) DEFAULT '0.000000' COMMENT '比例',
  `SSQSRQ` int(11) DEFAULT NULL COMMENT '所属起始日期',
  `SSJSRQ` int(11) DEFAULT NULL COMMENT '所属结束日期',
  `XH` int(11) NOT NULL DEFAULT '0' COMMENT '序号',
  `SBXJRQ` int(11) DEFAULT NULL COMMENT '申报限缴日期',
  `FCLXBM` int(11) DEFAULT NULL,
  `FCNM` varchar(40) NOT NULL,
  `FCMJ` decimal(12,4) DEFAULT '0.0000' COMMENT '房产面积',
  `DZBM` int(11) DEFAULT NULL COMMENT '地址编码',
  `FH` varchar(20) DEFAULT NULL,
  `YSMJ` decimal(12,4) DEFAULT '0.0000' COMMENT '项目已售面积',
  `SR` decimal(16,2) DEFAULT '0.00' COMMENT '应税收入',
  `CZFPBM` int(11) DEFAULT NULL COMMENT '财政分片编码',
  `YYKKRQ` int(11) DEFAULT NULL COMMENT '预约扣款日期',
  `YSJCBM` int(11) DEFAULT '31' COMMENT '预算级次编码',
  `CZRQ_ZJ` int(11) DEFAULT NULL,
  `CZYBM_ZJ` int(11) DEFAULT NULL,
  `SBH_ZJ` int(11) DEFAULT NULL,
  `XH_ZJ` int(11) DEFAULT NULL,
  `CZRQ_ZS` int(11) DEFAULT NULL,
  `QYNM_ZS` int(11) DEFAULT NULL,
  `SBH_ZS` int(11) DEFAULT NULL,
  `XH_ZS` int(11) DEFAULT NULL,
  `CZRQ_DS` int(11) DEFAULT NULL,
  `CZYBM_DS` int(11) DEFAULT NULL,
  `SBH_DS` int(11) DEFAULT NULL,
  `CZRQ_DS_XM` int(11) DEFAULT NULL,
  `CZYBM_DS_XM` int(11) DEFAULT NULL,
  `SBH_DS_XM` int(11) DEFAULT NULL,
  `YYE` decimal(16,2) NOT NULL DEFAULT '0.00',
  `JFE` decimal(16,2) NOT NULL DEFAULT '0.00',
  `FLAG` int(11) NOT NULL DEFAULT '0',
  PRIMARY KEY (`XMLBBM`,`XMNM`,`DKDJBJ`,`XH`,`FCNM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bm_jazzb`;
CREATE TABLE `bm_jazzb` (
  `JAZZBM` tinyint(4) NOT NULL COMMENT '建安资质编码',
  `JAZZ` varchar(40) NOT NULL COMMENT '建安资质',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`JAZZBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='建安资质表';

DROP TABLE IF EXISTS `bm_jsqx`;
CREATE TABLE `bm_jsqx` (
  `JSBM` int(11) NOT NULL COMMENT '角色编码',
  `XH` int(11) NOT NULL COMMENT '序号',
  `JSMC` varchar(60) DEFAULT '角色名称',
  `CDBM` int(11) NOT NULL COMMENT '菜单编码',
  `QYBJ` int(11) NOT NULL DEFAULT '0' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`JSBM`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='角色权限表';

DROP TABLE IF EXISTS `bm_jsxm`;
CREATE TABLE `bm_jsxm` (
  `JSXMBM` int(11) NOT NULL COMMENT '结算项目编码',
  `JSXMDM` varchar(10) NOT NULL COMMENT '结算项目代码',
  `JSXM` varchar(60) NOT NULL COMMENT '结算项目',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`JSXMBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='结算项目编码';

DROP TABLE IF EXISTS `bm_kcxm`;
CREATE TABLE `bm_kcxm` (
  `KCXMBM` int(11) NOT NULL COMMENT '扣除项目编码',
  `KCXM` varchar(40) NOT NULL COMMENT '扣除项目',
  `ZSPMBM` int(11) DEFAULT NULL COMMENT '征收品目编码',
  `KCXMSX` int(11) DEFAULT NULL COMMENT '扣除项目属性',
  `Tempje` double(30,0) DEFAULT '0',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  `TempMianJi` double DEFAULT NULL COMMENT '面积',
  PRIMARY KEY (`KCXMBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='扣除项目编码';

DROP TABLE IF EXISTS `bm_kxxz`;
CREATE TABLE `bm_kxxz` (
  `KXXZBM` int(11) NOT NULL COMMENT '款项性质编码',
  `KXXZDM` varchar(10) NOT NULL COMMENT '款项性质代码',
  `KXXZ` varchar(40) NOT NULL COMMENT '款项性质',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`KXXZBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='款项性质编码';

DROP TABLE IF EXISTS `bm_nsrgx`;
CREATE TABLE `bm_nsrgx` (
  `NSRGXBM` float NOT NULL DEFAULT '1',
  `NSRGXDM` varchar(3) NOT NULL,
  `NSRGX` varchar(30) NOT NULL,
  `QYBJ` float NOT NULL DEFAULT '1',
  PRIMARY KEY (`NSRGXBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `bm_pjbm`;
CREATE TABLE `bm_pjbm` (
  `PJLX` tinyint(4) NOT NULL COMMENT '票据类型',
  `PJBM` int(11) NOT NULL COMMENT '票据编码',
  `PJMC` varchar(50) NOT NULL COMMENT '票据名称',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`PJLX`,`PJBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='票据编码表';

DROP TABLE IF EXISTS `bm_pzzgb`;
CREATE TABLE `bm_pzzgb` (
  `PJLXBM` int(11) NOT NULL COMMENT '票据类型编码',
  `PJBM` int(11) NOT NULL COMMENT '票据编码',
  `PJZGBM` int(11) NOT NULL COMMENT '票据字规编码',
  `PJZGMC` varchar(60) NOT NULL COMMENT '票据字规名称',
  `PJDM` varchar(60) DEFAULT NULL COMMENT '票据代码',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`PJLXBM`,`PJBM`,`PJZGBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='票证字轨表';

DROP TABLE IF EXISTS `bm_qyzclx`;
CREATE TABLE `bm_qyzclx` (
  `ZCLXBM` smallint(6) NOT NULL COMMENT '注册类型编码',
  `ZCLX` varchar(40) NOT NULL COMMENT '注册类型',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`ZCLXBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='企业注册类型';

DROP TABLE IF EXISTS `bm_sksrlx`;
CREATE TABLE `bm_sksrlx` (
  `SKSRLXBM` tinyint(4) NOT NULL COMMENT '税款收入类型编码',
  `SKSRLX` varchar(30) NOT NULL COMMENT '税款收入类型',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`SKSRLXBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='税款收入类型表';

DROP TABLE IF EXISTS `bm_spdwlx`;
CREATE TABLE `bm_spdwlx` (
  `SPDWLXBM` smallint(6) NOT NULL COMMENT '审批单位类型编码',
  `SPDWLXDM` varchar(5) NOT NULL COMMENT '审批单位类型代码',
  `SPDWLX` varchar(30) NOT NULL COMMENT '审批单位类型',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`SPDWLXBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='编码审批单位类型';

DROP TABLE IF EXISTS `bm_swbm`;
CREATE TABLE `bm_swbm` (
  `SWBMBM` int(11) NOT NULL COMMENT '税务部门编号',
  `SWBM` varchar(60) NOT NULL COMMENT '税务部门',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`SWBMBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='税务部门表';

DROP TABLE IF EXISTS `bm_tddj`;
CREATE TABLE `bm_tddj` (
  `TDDJBM` int(11) NOT NULL COMMENT '土地等级编码',
  `TDDJDM` varchar(10) NOT NULL COMMENT '土地等级代码',
  `TDDJ` varchar(30) NOT NULL COMMENT '土地等级',
  `DE` decimal(12,2) NOT NULL COMMENT '定额',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`TDDJBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='土地等级编码表';

DROP TABLE IF EXISTS `bm_whcd`;
CREATE TABLE `bm_whcd` (
  `WHCDBM` tinyint(4) NOT NULL COMMENT '文化程度编码',
  `WHCD` varchar(20) NOT NULL COMMENT '文化程度',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`WHCDBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='文化程度';

DROP TABLE IF EXISTS `bm_xmlb`;
CREATE TABLE `bm_xmlb` (
  `XMLBBM` int(11) NOT NULL COMMENT '项目类别编码',
  `XMLBDM` varchar(10) NOT NULL COMMENT '项目类别代码',
  `XMLB` varchar(40) NOT NULL COMMENT '项目类别',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`XMLBBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='项目类别编码';

DROP TABLE IF EXISTS `bm_xmlx`;
CREATE TABLE `bm_xmlx` (
  `XMLXBM` int(11) NOT NULL COMMENT '项目类型编码',
  `XMLXDM` varchar(10) NOT NULL COMMENT '项目类型代码',
  `XMLX` varchar(60) NOT NULL COMMENT '项目类型',
  `CJBJ` tinyint(4) DEFAULT NULL COMMENT '层级标记',
  `ZDCBJ` tinyint(4) DEFAULT NULL COMMENT '最底层标记',
  `GX` varchar(60) DEFAULT NULL COMMENT '关系',
  `XMLXBM_SJ` int(11) NOT NULL COMMENT '上级项目用途编码',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`XMLXBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='项目类型表';

DROP TABLE IF EXISTS `bm_xmly`;
CREATE TABLE `bm_xmly` (
  `XMLYBM` int(11) NOT NULL COMMENT '项目来源编码',
  `XMLYDM` varchar(10) NOT NULL COMMENT '项目来源代码',
  `XMLY` varchar(60) NOT NULL COMMENT '项目来源',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`XMLYBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='项目来源';

DROP TABLE IF EXISTS `bm_xmsrlx`;
CREATE TABLE `bm_xmsrlx` (
  `XMSRLXBM` int(11) NOT NULL COMMENT '项目收入类型编码',
  `XMSRLXDM` varchar(10) NOT NULL COMMENT '项目收入类型代码',
  `XMSRLX` varchar(40) NOT NULL COMMENT '项目收入类型',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`XMSRLXBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='项目收入类型编码';

DROP TABLE IF EXISTS `bm_xmyt`;
CREATE TABLE `bm_xmyt` (
  `XMYTBM` int(11) NOT NULL COMMENT '项目用途编码',
  `XMYTDM` varchar(10) NOT NULL COMMENT '项目用途代码',
  `XMYT` varchar(60) NOT NULL COMMENT '项目用途',
  `XMLBBM` int(11) NOT NULL COMMENT '项目类别编码',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`XMYTBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='项目用途表';

DROP TABLE IF EXISTS `bm_xmzt`;
CREATE TABLE `bm_xmzt` (
  `XMZTBM` tinyint(4) NOT NULL COMMENT '项目状态编码',
  `XMZTDM` varchar(10) NOT NULL COMMENT '项目状态代码',
  `XMZT` varchar(40) NOT NULL COMMENT '项目状态',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`XMZTBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='项目状态编码';

DROP TABLE IF EXISTS `bm_xqbm`;
CREATE TABLE `bm_xqbm` (
  `XQBM` int(11) NOT NULL COMMENT '操作日期(明细)',
  `XQMC` varchar(100) NOT NULL COMMENT '企业内码(明细)',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '识别号(明细)',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`XQBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='小区编码';

DROP TABLE IF EXISTS `bm_xtcd`;
CREATE TABLE `bm_xtcd` (
  `CDBM` int(11) NOT NULL COMMENT '菜单编码',
  `CDMC` varchar(50) NOT NULL COMMENT '菜单名称',
  `CDX` varchar(50) NOT NULL COMMENT '菜单项',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CDBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='系统菜单表';
INSERT INTO `bm_xtcd` (`CDBM`,`CDMC`,`CDX`,`JYM`) VALUES
(1000,'用户','1000',NULL),
(1100,'  重新登入','1000',NULL),
(1200,'  修改密码','1000',NULL),
(1300,'  数据库参数设置','1000',NULL),
(1400,'  票据打印样式编码','1000',NULL),
(1500,'  退出','1000',NULL),
(2000,'登记管理','2000',NULL),
(2100,'  企业登记','2000',NULL),
(2200,'  自然人登记','2000',NULL),
(2300,'  项目登记','2000',NULL),
(2310,'  不动产项目登记','2000',NULL),
(2320,'  建设项目登记','2000',NULL),
(2330,'  建筑项目登记','2000',NULL),
(2340,'  零星工程登记','2000',NULL),
(2400,'  房产拆分','2000',NULL),
(2500,'  台帐管理','2000',NULL),
(2510,'  不动产项目台帐','2000',NULL),
(2520,'  建筑项目台帐','2000',NULL),
(2530,'  删除补录发票','2000',NULL),
(3000,'税票开具','3000',NULL),
(3100,'  代征开票','3000',NULL),
(3200,'  总包代征开票','3000',NULL),
(3300,'  税票作废','3000',NULL),
(4000,'发票开具','4000',NULL),
(4100,'  销售不动产企业自开','4000',NULL),
(4200,'  销售不动产代开','4000',NULL),
(4201,'  销售不动产代开(二手房)','4000',NULL),
(4300,'  建筑业企业自开','4000',NULL),
(4400,'  建筑业代开','4000',NULL),
(4500,'  销售不动产发票作废','4000',NULL),
(4600,'  建筑业发票作废','4000',NULL),
(5000,'申报管理','5000',NULL),
(5100,'  登记信息申报','5000',NULL),
(5200,'  代征信息申报','5000',NULL),
(5201,'  总包代征申报','5000',NULL),
(5300,'  综合申报','5000',NULL),
(5400,'  结算申报','5000',NULL),
(5500,'  网上办税服务','5000',NULL),
(5600,'  信息下载','5000',NULL),
(5700,'  甲供材信息','5000',NULL),
(5800,'  设备价款信息','5000',NULL),
(6000,'票据管理','6000',NULL),
(6010,'  仓库税票核销','6000',NULL),
(6100,'  开票员税票发放','6000',NULL),
(6200,'  开票员税票退回','6000',NULL),
(6210,'  仓库发票核销','6000',NULL),
(6300,'  开票员发票发放','6000',NULL),
(6400,'  开票员发票退回','6000',NULL),
(7000,'统计查询','7000',NULL),
(7100,'  综合查询','7000',NULL),
(7110,'  对账单查询','7000',NULL),
(7120,'  发票开具情况查询','7000',NULL),
(7130,'  删除补录发票','2000',NULL),
(7200,'  税票查询','7000',NULL),
(7300,'  不动产业发票查询','7000',NULL),
(7310,'  建筑业发票查询','7000',NULL),
(7320,'  综合申报查询','7000',NULL),
(7400,'  票据信息查询','7000',NULL),
(7410,'  仓库结存情况','7000',NULL),
(7420,'  仓库用存情况','7000',NULL),
(7430,'  仓库进出情况','7000',NULL),
(7440,'  开票员结存表','7000',NULL),
(7450,'  开票员用存表','7000',NULL),
(7460,'  开票员结报表','7000',NULL),
(7470,'  税票分征收品目统计','7000',NULL),
(8000,'系统维护','8000',NULL),
(8100,'  基础信息','8000',NULL),
(8110,'  企业基本信息','8000',NULL),
(8111,'  企业银行帐号','8000',NULL),
(8112,'  票据字轨信息','8000',NULL),
(8113,'  打印样式信息','8000',NULL),
(8114,'  证件编码信息','8000',NULL),
(8120,'  代征税种登记','8000',NULL),
(8130,'  项目税种登记','8000',NULL),
(8140,'  征收情况信息','8000',NULL),
(8150,'  处置方式信息','8000',NULL),
(8160,'  项目状态信息','8000',NULL),
(8170,'  承包方式信息','8000',NULL),
(8180,'  项目用途信息','8000',NULL),
(8190,'  房产类型信息','8000',NULL),
(8200,'  用户管理','8000',NULL),
(8210,'  角色管理','8000',NULL),
(8220,'  操作员管理','8000',NULL),
(8300,'  通信参数设置','8000',NULL),
(8400,'  数据备份','8000',NULL),
(8500,'  数据还原','8000',NULL),
(9000,'帮助系统','9000',NULL),
(9100,'  帮助','9000',NULL),
(9200,'  关于','9000',NULL),
(10000,'车船税管理','10000',NULL),
(10100,'  车船税导入','10000',NULL),
(10200,'  车船税上传','10000',NULL);

DROP TABLE IF EXISTS `bm_xtqxkz`;
CREATE TABLE `bm_xtqxkz` (
  `MKBM` int(11) NOT NULL COMMENT '模块编码',
  `BLBM` varchar(60) NOT NULL COMMENT '变量编码',
  `SWJBM` int(11) DEFAULT '0' COMMENT '税务局编码',
  `BLM` varchar(50) NOT NULL COMMENT '变量名',
  `BLZ` varchar(500) NOT NULL COMMENT '变量值',
  `BMLX` int(11) DEFAULT NULL COMMENT '编码类型',
  `BMSM` varchar(50) DEFAULT NULL COMMENT '编码说明',
  `YXXGBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '允许修改标记',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`MKBM`,`BLBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='系统权限控制表';

DROP TABLE IF EXISTS `bm_xtqxkz_temp`;
CREATE TABLE `bm_xtqxkz_temp` (
  `RecordID` int(11) NOT NULL AUTO_INCREMENT COMMENT '自增序号',
  `MKBM` int(11) NOT NULL COMMENT '模块编码',
  `BLBM` varchar(60) NOT NULL COMMENT '变量编码',
  `SWJBM` int(11) NOT NULL COMMENT '税务局编码',
  `BLM` varchar(50) NOT NULL COMMENT '变量名',
  `BLZ` varchar(500) NOT NULL COMMENT '变量值',
  `BMLX` int(11) DEFAULT NULL COMMENT '编码类型',
  `BMSM` varchar(50) DEFAULT NULL COMMENT '编码说明',
  `YXXGBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '允许修改标记',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`RecordID`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='系统权限控制表';

DROP TABLE IF EXISTS `bm_ysjc`;
CREATE TABLE `bm_ysjc` (
  `YSJCBM` tinyint(4) NOT NULL COMMENT '预算级次编码',
  `YSJCDM` varchar(3) NOT NULL COMMENT '预算级次代码',
  `YSJC` varchar(40) NOT NULL COMMENT '预算级次',
  `YSFPBL` varchar(30) DEFAULT NULL COMMENT '预算分配比例',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`YSJCBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='预算级次';

DROP TABLE IF EXISTS `bm_zjlx`;
CREATE TABLE `bm_zjlx` (
  `ZJLXBM` int(11) NOT NULL COMMENT '证件类型编码',
  `ZJLX` varchar(40) NOT NULL COMMENT '证件类型',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`ZJLXBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='证件类型';

DROP TABLE IF EXISTS `bm_zspm`;
CREATE TABLE `bm_zspm` (
  `ZSPMBM` int(11) NOT NULL COMMENT '征收品目编码',
  `ZSPM` varchar(50) NOT NULL COMMENT '征收品目',
  `SL` decimal(11,6) NOT NULL COMMENT '税率',
  `NSQXBM` int(11) NOT NULL COMMENT '纳税期限编码',
  `XNJBL` decimal(11,6) DEFAULT NULL COMMENT '滞纳金比例',
  `YSJCBM` int(11) NOT NULL COMMENT '预算级次编码',
  `SZBM` int(11) NOT NULL COMMENT '税种编码',
  `QYBJ` tinyint(4) NOT NULL DEFAULT '1' COMMENT '启用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`ZSPMBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='征收品目';

DROP TABLE IF EXISTS `dj_szdjb`;
CREATE TABLE `dj_szdjb` (
  `DZBM` varchar(40) NOT NULL COMMENT '企业内码',
  `XH` varchar(40) NOT NULL COMMENT '序号',
  `ZSPMBM` varchar(80) NOT NULL COMMENT '征收品目编码',
  `YSJCBM` smallint(6) NOT NULL COMMENT '预算级次编码',
  `SL` decimal(11,6) NOT NULL COMMENT '税率',
  `DFJSBJ` tinyint(4) NOT NULL COMMENT '带附加税标记',
  `JSGSBM` int(11) NOT NULL COMMENT '计算公式编码',
  `XH_ZS` varchar(40) NOT NULL COMMENT '主税种序号',
  `YXQX` int(11) NOT NULL COMMENT '有效期限',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`DZBM`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='税种登记表';

DROP TABLE IF EXISTS `dr_pz`;
CREATE TABLE `dr_pz` (
  `id` int(11) NOT NULL AUTO_INCREMENT COMMENT '自动递增',
  `drmc` varchar(500) DEFAULT NULL COMMENT '导入名称',
  `number` int(11) DEFAULT NULL COMMENT '序号',
  `type` varchar(100) DEFAULT NULL COMMENT '导入的类型（1、表字段 2、界面显示字段）',
  `tablename` varchar(100) DEFAULT NULL COMMENT '导入的表名',
  `fieldName` varchar(100) DEFAULT NULL COMMENT '导入的字段名称',
  `checkoftype` varchar(100) DEFAULT NULL COMMENT '字段的校验类型(1、有效性校验2、字段宽度3、日期判断)',
  `joinedfield` varchar(100) DEFAULT NULL COMMENT '关联字段',
  `joinedtable` varchar(100) DEFAULT NULL COMMENT '关联的字段表名',
  `showField` varchar(100) DEFAULT NULL,
  `show1` int(11) DEFAULT NULL,
  `dataZD` varchar(100) DEFAULT NULL,
  `listvalues` varchar(200) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;
INSERT INTO `dr_pz` (`id`,`drmc`,`number`,`type`,`tablename`,`fieldName`,`checkoftype`,`joinedfield`,`joinedtable`,`showField`,`show1`,`dataZD`,`listvalues`) VALUES
(1,'自然人信息导入',1,'1','bdc_zrrxxb','ZJLXBM','1','ZJLXBM','BM_ZJLX','ZJLX',0,'12',NULL),
(2,'自然人信息导入',2,'1','bdc_zrrxxb','ZJH','2',NULL,NULL,NULL,1,'0',NULL),
(3,'自然人信息导入',3,'1','bdc_zrrxxb','XM','2',NULL,NULL,NULL,1,'0',NULL),
(4,'自然人信息导入',4,'1','bdc_zrrxxb','XB','4',NULL,NULL,NULL,1,'0',NULL),
(5,'自然人信息导入',5,'1','bdc_zrrxxb','JTDZ','2',NULL,NULL,NULL,1,'0',NULL),
(6,'自然人信息导入',6,'1','bdc_zrrxxb','SJHM','2',NULL,NULL,NULL,1,'0',NULL),
(7,'自然人信息导入',7,'1','bdc_zrrxxb','DWDHHM','2',NULL,NULL,NULL,1,'0',NULL),
(8,'自然人信息导入',8,'1','bdc_zrrxxb','GJBM','1','GJBM','BM_GJ','GJ',0,'13',NULL),
(9,'自然人信息导入',9,'1','bdc_zrrxxb','WHCDBM','1','WHCDBM','bm_whcd','WHCD',0,'14',NULL),
(10,'自然人信息导入',10,'1','bdc_zrrxxb','JTDH','2',NULL,NULL,NULL,1,'0',NULL),
(11,'自然人信息导入',11,'1','bdc_zrrxxb','CSRQ','3',NULL,NULL,NULL,1,'0',NULL),
(12,'自然人信息导入',12,'2','bdc_zrrxxb','证件类型名称','2','',NULL,NULL,1,'0',NULL),
(13,'自然人信息导入',13,'2','bdc_zrrxxb','国籍名称','2','',NULL,NULL,1,'0',NULL),
(14,'自然人信息导入',14,'2','bdc_zrrxxb','文化程度名称','2','',NULL,NULL,1,'0',NULL),
(15,'建筑项目发票导入',1,'2','FP_BDC_PMMX','XMNM','1','jzxmnm','bdc_jzxmdjb','jzxmmc',0,'10',NULL),
(16,'建筑项目发票导入',2,'2','fp_bdc_zb','ZGBM','5',NULL,NULL,NULL,0,'11',NULL),
(17,'建筑项目发票导入',3,'2','fp_bdc_zb','FPBM','5',NULL,NULL,NULL,0,'12',NULL),
(18,'建筑项目发票导入',4,'2','fp_bdc_zb','FPHM','5',NULL,NULL,NULL,1,'0',NULL),
(19,'建筑项目发票导入',5,'2','fp_bdc_jyfxx','QYNM_FKF','1','qynm','bdc_swdjzb','qymc',0,'13',NULL),
(20,'建筑项目发票导入',6,'2','fp_bdc_zb','KPBJ','9',NULL,NULL,NULL,0,'14',',0|税务机关代开,1|企业自开,2|企业代开,'),
(21,'建筑项目发票导入',7,'2','FP_BDC_PMMX','JE','2',NULL,NULL,NULL,1,'0',NULL),
(22,'建筑项目发票导入',8,'2','FP_BDC_PMMX','JSXMBM','1','jsxmbm','bm_jsxm','jsxm',0,'15',NULL),
(23,'建筑项目发票导入',9,'2','fp_bdc_zb','CZRQ','3',NULL,NULL,NULL,1,'0',NULL),
(24,'建筑项目发票导入',10,'1','fp_bdc_zb','建筑项目','2',NULL,NULL,NULL,1,'0',NULL),
(25,'建筑项目发票导入',11,'1','fp_bdc_zb','发票名称','2',NULL,NULL,NULL,1,'0',NULL),
(26,'建筑项目发票导入',12,'1','fp_bdc_zb','发票代码','2',NULL,NULL,NULL,1,'0',NULL),
(27,'建筑项目发票导入',13,'1','fp_bdc_zb','付款方名称','2',NULL,NULL,NULL,1,'0',NULL),
(28,'建筑项目发票导入',14,'1','fp_bdc_zb','开票标记','2',NULL,NULL,NULL,1,'0',NULL),
(29,'建筑项目发票导入',15,'1','fp_bdc_zb','结算方式','2',NULL,NULL,NULL,1,'0',NULL),
(30,'不动产项目发票导入',1,'1','fp_bdc_zb',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL),
(31,'不动产项目发票导入',2,'1','fp_bdc_zb',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL),
(32,'不动产项目发票导入',3,'1','fp_bdc_zb',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL);

DROP TABLE IF EXISTS `fp_bdc_jyfxx`;
CREATE TABLE `fp_bdc_jyfxx` (
  `FPHM` int(11) NOT NULL COMMENT '发票号码',
  `FPBM` int(11) NOT NULL COMMENT '发票编码',
  `ZGBM` int(11) NOT NULL COMMENT '字轨编码',
  `XH` smallint(6) NOT NULL COMMENT '序号',
  `QYNM_FKF` varchar(40) DEFAULT NULL COMMENT '企业内码',
  `ZJH_FKF` varchar(30) DEFAULT NULL COMMENT '证件号',
  `ZJLXBM_FKF` int(11) DEFAULT NULL COMMENT '证件类型编码',
  `MC` varchar(100) DEFAULT NULL COMMENT '名称',
  `FKFBJ` tinyint(4) NOT NULL COMMENT '付款方标记',
  `ZBRBJ` tinyint(4) NOT NULL COMMENT '总包人标记',
  `BL` decimal(11,6) NOT NULL COMMENT '比例',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`FPHM`,`FPBM`,`ZGBM`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='不动产、建筑业发票交易方信息表';

DROP TABLE IF EXISTS `fp_bdc_pmmx`;
CREATE TABLE `fp_bdc_pmmx` (
  `FPHM` int(11) NOT NULL COMMENT '发票号码',
  `FPBM` int(11) NOT NULL COMMENT '发票编码',
  `ZGBM` int(11) NOT NULL COMMENT '字轨编码',
  `XH` int(11) NOT NULL COMMENT '序号',
  `xmnm` varchar(40) DEFAULT NULL COMMENT '企业内码',
  `FCNM` varchar(40) DEFAULT NULL COMMENT '房产内码',
  `JSXMBM` int(11) DEFAULT NULL COMMENT '结算项目编码',
  `KXXZBM` int(11) DEFAULT NULL COMMENT '款项性质编码',
  `MJLXSX` int(11) NOT NULL DEFAULT '0' COMMENT '面积类型属性',
  `MJ` decimal(12,4) NOT NULL DEFAULT '0.0000' COMMENT '面积',
  `DJ` decimal(12,6) NOT NULL DEFAULT '0.000000' COMMENT '单价',
  `JE` decimal(16,2) NOT NULL COMMENT '金额',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  `SPH` int(11) DEFAULT NULL COMMENT '税票号',
  `PZBM` int(11) DEFAULT NULL COMMENT '票证编码',
  `ZGBM_ZG` int(11) DEFAULT NULL COMMENT '字轨编码',
  `SE` decimal(16,2) DEFAULT NULL COMMENT '开票金额',
  `FCSX` tinyint(4) DEFAULT '1' COMMENT '1:一手房 2:二手房',
  PRIMARY KEY (`FPHM`,`FPBM`,`ZGBM`,`XH`),
  KEY `fp_bdc_pmmx_01` (`xmnm`),
  KEY `fp_bdc_pmmx_02` (`FCNM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='不动产、建筑业发票品目明细';

DROP TABLE IF EXISTS `fp_bdc_zb`;
CREATE TABLE `fp_bdc_zb` (
  `FPHM` int(11) NOT NULL COMMENT '发票号码',
  `FPBM` int(11) NOT NULL COMMENT '发票编码',
  `ZGBM` int(11) NOT NULL COMMENT '字轨编码',
  `XMLB` smallint(6) NOT NULL COMMENT '项目类别',
  `KPBJ` tinyint(4) NOT NULL COMMENT '开票标记',
  `zfrq` int(11) DEFAULT '99991231' COMMENT '作废日期',
  `ZFR` int(11) DEFAULT NULL COMMENT '作废人',
  `ZFBJ` tinyint(4) NOT NULL DEFAULT '0' COMMENT '作废标记',
  `SKM` varchar(24) DEFAULT NULL COMMENT '税控码',
  `BLBJ` tinyint(4) NOT NULL COMMENT '补录标记',
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `czybm` varchar(40) DEFAULT NULL COMMENT 'czybm',
  `SBH` int(11) NOT NULL,
  `BZ` varchar(100) DEFAULT NULL COMMENT '备注',
  `JBLSH` int(11) NOT NULL COMMENT '结报流水号',
  `CSBJ` tinyint(4) NOT NULL DEFAULT '2' COMMENT '传送标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`FPHM`,`FPBM`,`ZGBM`),
  KEY `fp_bdc_zb_sbh` (`SBH`,`CZRQ`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='不动产、建筑业发票主表';

DROP TABLE IF EXISTS `jc_wtlrd_bd`;
CREATE TABLE `jc_wtlrd_bd` (
  `XLH_FZBH` varchar(40) NOT NULL COMMENT '法制编号',
  `XH` int(11) NOT NULL COMMENT '序号',
  `XMLBBM` int(11) NOT NULL COMMENT '项目类型（100不动产200建筑业）',
  `XLH_BDBH` varchar(40) NOT NULL COMMENT '项目编号',
  `XMJE` decimal(18,2) DEFAULT NULL COMMENT '项目金额',
  `XMYE` decimal(18,2) NOT NULL COMMENT '项目余额',
  `ZFRQ` int(11) NOT NULL COMMENT '作废日期',
  `CZYBM_ZFR` int(11) NOT NULL COMMENT '作废人',
  `CSBJ` int(11) NOT NULL COMMENT '传送标记',
  PRIMARY KEY (`XLH_FZBH`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='稽查补开余额表';

DROP TABLE IF EXISTS `jzy_jgc_tmp`;
CREATE TABLE `jzy_jgc_tmp` (
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `SBH` int(11) NOT NULL COMMENT '识别号',
  `XH` int(11) NOT NULL COMMENT '序号',
  `JZXMNM` varchar(40) DEFAULT NULL COMMENT '建筑项目内码',
  `CLMC` varchar(60) DEFAULT NULL COMMENT '材料名称',
  `JE` decimal(16,2) DEFAULT NULL COMMENT '金额',
  `XH_ZS` int(11) DEFAULT NULL,
  `CZRQ_ZJ` int(11) DEFAULT NULL,
  `CZYBM_ZJ` int(11) DEFAULT NULL,
  `SBH_ZJ` int(11) DEFAULT NULL,
  PRIMARY KEY (`CZRQ`,`CZYBM`,`SBH`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `jzy_sbkx_tmp`;
CREATE TABLE `jzy_sbkx_tmp` (
  `CZYBM` int(11) NOT NULL DEFAULT '0' COMMENT '操作员编码',
  `CZRQ` int(11) NOT NULL DEFAULT '0' COMMENT '操作日期',
  `SBH` int(11) NOT NULL DEFAULT '0' COMMENT '识别号',
  `XH` int(11) NOT NULL DEFAULT '0' COMMENT '序号',
  `FPHM` int(11) DEFAULT NULL COMMENT '发票号码',
  `FPDM` varchar(10) DEFAULT NULL COMMENT '发票代码',
  `JZXMNM` varchar(40) DEFAULT NULL COMMENT '建筑项目内码',
  `GRSBMC` varchar(60) DEFAULT NULL COMMENT '购入设备名称',
  `GRRQ` int(11) DEFAULT NULL COMMENT '购买日期',
  `JE` decimal(16,2) DEFAULT NULL COMMENT '金额',
  `SYJE` decimal(16,2) DEFAULT NULL COMMENT '使用金额',
  `XH_ZS` int(11) DEFAULT NULL,
  `CZRQ_ZJ` int(11) DEFAULT NULL,
  `CZYBM_ZJ` int(11) DEFAULT NULL,
  `SBH_ZJ` int(11) DEFAULT NULL,
  PRIMARY KEY (`CZYBM`,`CZRQ`,`SBH`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `temp_dr`;
CREATE TABLE `temp_dr` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `czyid` int(11) DEFAULT NULL,
  `zd1` varchar(200) DEFAULT NULL,
  `zd2` varchar(200) DEFAULT NULL,
  `zd3` varchar(200) DEFAULT NULL,
  `zd4` varchar(200) DEFAULT NULL,
  `zd5` varchar(200) DEFAULT NULL,
  `zd6` varchar(200) DEFAULT NULL,
  `zd7` varchar(200) DEFAULT NULL,
  `zd8` varchar(200) DEFAULT NULL,
  `zd9` varchar(200) DEFAULT NULL,
  `zd10` varchar(200) DEFAULT NULL,
  `zd11` varchar(200) DEFAULT NULL,
  `zd12` varchar(200) DEFAULT NULL,
  `zd13` varchar(200) DEFAULT NULL,
  `zd14` varchar(200) DEFAULT NULL,
  `zd15` varchar(200) DEFAULT NULL,
  `zd16` varchar(200) DEFAULT NULL,
  `zd17` varchar(200) DEFAULT NULL,
  `zd18` varchar(200) DEFAULT NULL,
  `zd19` varchar(200) DEFAULT NULL,
  `zd20` varchar(200) DEFAULT NULL,
  `zd21` varchar(200) DEFAULT NULL,
  `zd22` varchar(200) DEFAULT NULL,
  `zd23` varchar(200) DEFAULT NULL,
  `zd24` varchar(200) DEFAULT NULL,
  `zd25` varchar(200) DEFAULT NULL,
  `zd26` varchar(200) DEFAULT NULL,
  `zd27` varchar(200) DEFAULT NULL,
  `zd28` varchar(200) DEFAULT NULL,
  `zd29` varchar(200) DEFAULT NULL,
  `zd30` varchar(200) DEFAULT NULL,
  `zd31` varchar(200) DEFAULT NULL,
  `zd32` varchar(200) DEFAULT NULL,
  `zd33` varchar(200) DEFAULT NULL,
  `zd34` varchar(200) DEFAULT NULL,
  `zd35` varchar(200) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `temp_tdfxmnsmx`;
CREATE TABLE `temp_tdfxmnsmx` (
  `czy` int(11) NOT NULL DEFAULT '0',
  `sbh` int(11) NOT NULL,
  `zspmbm` int(11) DEFAULT NULL,
  `flbm` int(11) DEFAULT NULL,
  `zd1` varchar(200) DEFAULT NULL,
  `zd2` varchar(200) DEFAULT NULL,
  `zd3` varchar(200) DEFAULT NULL,
  `zd4` varchar(200) DEFAULT NULL,
  `zd5` varchar(200) DEFAULT NULL,
  PRIMARY KEY (`sbh`,`czy`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `temp_tdfxmnsmx_fb`;
CREATE TABLE `temp_tdfxmnsmx_fb` (
  `ID` int(11) NOT NULL AUTO_INCREMENT,
  `XH` int(11) DEFAULT NULL COMMENT '序号',
  `FLBM` int(4) DEFAULT NULL COMMENT '分类编码',
  `ZSPMBM` int(11) DEFAULT NULL COMMENT '征收品名编码',
  `XMNM` varchar(200) DEFAULT '0' COMMENT '项目内码',
  `FCLXBM` int(11) DEFAULT '0' COMMENT '房产类型编码',
  `FCLX` varchar(200) DEFAULT NULL COMMENT '房产类型',
  `KCXMBM` int(11) DEFAULT '0' COMMENT '扣除项目编码',
  `KCXMMC` varchar(200) DEFAULT NULL COMMENT '扣除项目',
  `BiLi` varchar(20) DEFAULT NULL COMMENT '比例',
  `MJ` decimal(12,4) DEFAULT '0.0000' COMMENT '面积',
  `JE` decimal(16,2) DEFAULT NULL COMMENT '金额',
  `CZRQ_MX` int(11) DEFAULT NULL COMMENT '操作日期(明细)',
  `CZYBM_MX` int(11) DEFAULT NULL COMMENT '操作员编码(明细)',
  `SBH_MX` int(11) DEFAULT NULL COMMENT '识别号(明细)',
  `XH_MX` int(11) DEFAULT NULL COMMENT '序号(明细)',
  `XH_FK` int(11) DEFAULT NULL COMMENT '序号',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  `KCXMHJ` decimal(16,2) DEFAULT NULL COMMENT '扣除项目合计',
  PRIMARY KEY (`ID`),
  KEY `temp_tdfxmnsmx_fb_xm` (`XMNM`,`KCXMBM`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `temp_tdfxmnsmx_result_fb`;
CREATE TABLE `temp_tdfxmnsmx_result_fb` (
  `ID` int(11) NOT NULL AUTO_INCREMENT COMMENT '主',
  `XH` int(11) DEFAULT NULL COMMENT '号序',
  `XMNM` varchar(40) DEFAULT '0' COMMENT '项目内码',
  `SRE` decimal(16,2) DEFAULT NULL COMMENT '收入额',
  `TDJK` decimal(16,2) DEFAULT NULL COMMENT '土地价款',
  `ZJZMJ` decimal(16,4) DEFAULT NULL COMMENT '总建筑面积',
  `KSMJ` decimal(16,4) DEFAULT NULL COMMENT '可售面积',
  `YSMJ` decimal(16,4) DEFAULT NULL COMMENT '已售面积',
  `KCE` decimal(16,2) DEFAULT NULL COMMENT '扣除额',
  `ZZE` decimal(16,2) DEFAULT NULL COMMENT '增值额 ',
  `ZZL` decimal(16,2) DEFAULT NULL COMMENT '增值率',
  `SYSL` decimal(12,6) DEFAULT NULL COMMENT '适用税率',
  `SSKCXS` decimal(12,6) DEFAULT NULL COMMENT '速算扣除系数',
  `YNSE` decimal(16,2) DEFAULT NULL COMMENT '应纳税额',
  `YYZSE` decimal(16,2) DEFAULT NULL COMMENT '已预征税额',
  `YBTSE` decimal(16,2) DEFAULT NULL COMMENT '应补(退)税额 ',
  `YYKKRQ` datetime DEFAULT NULL COMMENT '预约扣款日期',
  `KCXMHJ` decimal(16,2) DEFAULT NULL COMMENT '扣除项目合计',
  PRIMARY KEY (`ID`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `tempkey`;
CREATE TABLE `tempkey` (
  `id` int(11) NOT NULL AUTO_INCREMENT,
  `dm` int(11) DEFAULT NULL,
  `nm` varchar(50) DEFAULT NULL,
  `nm1` varchar(50) DEFAULT NULL,
  `nm2` varchar(50) DEFAULT NULL,
  `nm3` varchar(50) DEFAULT NULL,
  `xnm` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `xt_sj`;
CREATE TABLE `xt_sj` (
  `GUID` varchar(50) NOT NULL,
  `XH` int(11) NOT NULL DEFAULT '0',
  `FILENAME` varchar(200) DEFAULT NULL,
  `Size` double DEFAULT NULL,
  `FILE` longblob,
  `Version` varchar(255) DEFAULT NULL,
  `DBVersion` varchar(10) DEFAULT NULL,
  PRIMARY KEY (`GUID`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `xz_rwlb`;
CREATE TABLE `xz_rwlb` (
  `id` int(11) NOT NULL AUTO_INCREMENT COMMENT '自动编号',
  `GUID` varchar(40) NOT NULL COMMENT 'GUID32位唯一序列',
  `CZYID` int(11) DEFAULT NULL COMMENT '操作员编号',
  `CZRQ` int(11) DEFAULT NULL COMMENT '操作时间',
  `CZDM` int(11) DEFAULT NULL COMMENT '操作代码',
  `RWMS` varchar(200) DEFAULT NULL COMMENT '任务描述',
  `XZSX` int(11) DEFAULT NULL COMMENT '下载顺序',
  `XZZT` int(11) DEFAULT NULL COMMENT '下载状态',
  `XZJG` varchar(20) DEFAULT NULL COMMENT '下载结果',
  `XRBJ` int(11) DEFAULT '0' COMMENT '写入标记',
  `XRJG` varchar(20) DEFAULT NULL COMMENT '写入结果',
  `XRKSSJ` datetime DEFAULT NULL COMMENT '写入开始时间',
  `XRJSSJ` datetime DEFAULT NULL COMMENT '写入结束时间',
  `XZKSSJ` datetime DEFAULT NULL,
  `XZJSSJ` datetime DEFAULT NULL,
  `XZTIMES` int(11) DEFAULT NULL,
  `data1` varchar(200) DEFAULT NULL,
  `data2` varchar(200) DEFAULT NULL,
  `data3` varchar(200) DEFAULT NULL,
  PRIMARY KEY (`id`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `xz_temp_key`;
CREATE TABLE `xz_temp_key` (
  `XZ_Temp_Key_ID` int(11) NOT NULL AUTO_INCREMENT,
  `TableKey1` varchar(100) DEFAULT NULL,
  `TableKey2` varchar(100) DEFAULT NULL,
  `TableKey3` varchar(100) DEFAULT NULL,
  `TableKey4` varchar(100) DEFAULT NULL,
  `TableKey5` varchar(100) DEFAULT NULL,
  `TempKey1` varchar(100) DEFAULT NULL,
  `TempKey2` varchar(100) DEFAULT NULL,
  `TempKey3` varchar(100) DEFAULT NULL,
  `TempKey4` varchar(100) DEFAULT NULL,
  `TempKey5` varchar(100) DEFAULT NULL,
  `TempKey6` varchar(100) DEFAULT NULL,
  `TempKeyCount` int(11) DEFAULT '0' COMMENT '时临主键个数',
  `TebleKeyCount` int(11) DEFAULT '0',
  `XZDM` varchar(40) DEFAULT NULL,
  `CreateKey` int(11) DEFAULT NULL,
  PRIMARY KEY (`XZ_Temp_Key_ID`),
  KEY `xz_temp_key_01` (`XZDM`,`TempKey1`,`TempKey2`,`TempKey3`,`TempKey4`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `zs_bdc_fxmnsmx`;
CREATE TABLE `zs_bdc_fxmnsmx` (
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `SBH` varchar(40) NOT NULL DEFAULT '' COMMENT '识别号',
  `XH` int(11) NOT NULL COMMENT '序号',
  `XMLB` smallint(6) NOT NULL COMMENT '项目类别',
  `XMNM` varchar(40) DEFAULT NULL COMMENT '项目内码',
  `ZSPMBM` int(11) NOT NULL COMMENT '征收品目编码',
  `DKDJBM` tinyint(4) NOT NULL COMMENT '代扣代缴编码',
  `FCLXBM` int(11) DEFAULT NULL COMMENT '房产类型编码',
  `KFDTMJ` decimal(12,4) NOT NULL DEFAULT '0.0000' COMMENT '开发土地面积',
  `KSMJ` decimal(12,4) NOT NULL DEFAULT '0.0000' COMMENT '可售面积',
  `BQWSMJ` decimal(12,4) NOT NULL DEFAULT '0.0000' COMMENT '本期未售面积',
  `TDDJBM` decimal(12,4) DEFAULT '0.0000' COMMENT '土地等级编码',
  `YSSR` decimal(16,2) NOT NULL COMMENT '应税收入',
  `ZZL` decimal(11,6) NOT NULL COMMENT '增值率',
  `SL` decimal(11,6) NOT NULL COMMENT '税率',
  `SSKCXS` decimal(11,6) DEFAULT NULL COMMENT '速算扣除系数',
  `KCS` decimal(12,2) NOT NULL DEFAULT '0.00' COMMENT '扣除数',
  `YJS` decimal(12,2) NOT NULL DEFAULT '0.00' COMMENT '已缴数',
  `YZSJ` decimal(16,2) NOT NULL COMMENT '应征税金',
  `JMS` decimal(12,2) NOT NULL DEFAULT '0.00' COMMENT '减免数',
  `DJS` decimal(12,2) NOT NULL DEFAULT '0.00' COMMENT '抵缴数',
  `CZRQ_ZS` int(11) DEFAULT NULL COMMENT '操作日期(征收)',
  `QYNM_ZS` varchar(40) DEFAULT NULL COMMENT '企业内码',
  `SBH_ZS` varchar(40) DEFAULT NULL COMMENT '识别号',
  `XH_ZS` int(11) DEFAULT NULL COMMENT '序号(征收)',
  `JSBJ` tinyint(4) NOT NULL DEFAULT '0' COMMENT '结算标记',
  `BLBJ` tinyint(4) NOT NULL COMMENT '补录标记',
  `CSBJ` tinyint(4) NOT NULL DEFAULT '2' COMMENT '传送标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  `FPHM` int(11) DEFAULT NULL COMMENT '发票号码',
  `FPBM` int(11) DEFAULT NULL COMMENT '发票编码',
  `ZGBM` int(11) DEFAULT NULL COMMENT '字轨编码',
  PRIMARY KEY (`CZRQ`,`CZYBM`,`SBH`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='不动产、建筑业分项目纳税明细';

DROP TABLE IF EXISTS `zs_bdc_fxmnsmx_fb`;
CREATE TABLE `zs_bdc_fxmnsmx_fb` (
  `CZRQ_MX` int(11) NOT NULL COMMENT '操作日期(明细)',
  `CZYBM_MX` int(11) NOT NULL COMMENT '操作员编码(明细)',
  `SBH_MX` varchar(40) NOT NULL DEFAULT '' COMMENT '识别号',
  `XH_MX` int(11) NOT NULL COMMENT '序号(明细)',
  `XH` int(11) NOT NULL COMMENT '序号',
  `FCLXBM` int(11) NOT NULL DEFAULT '0' COMMENT '房产类型编码',
  `KCXMBM` int(11) NOT NULL DEFAULT '0' COMMENT '扣除项目编码',
  `MJ` decimal(12,4) NOT NULL DEFAULT '0.0000' COMMENT '面积',
  `JE` decimal(16,2) NOT NULL COMMENT '金额',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CZRQ_MX`,`CZYBM_MX`,`SBH_MX`,`XH_MX`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='不动产、建筑业分项目纳税明细附表';

DROP TABLE IF EXISTS `zs_bdc_fxmynskmx`;
CREATE TABLE `zs_bdc_fxmynskmx` (
  `CZRQ_ZS` int(11) NOT NULL COMMENT '操作日期(征收)',
  `QYNM_ZS` int(11) NOT NULL COMMENT '企业内码(征收)',
  `SBH_ZS` int(11) NOT NULL COMMENT '识别号(征收)',
  `XH_ZS` int(11) NOT NULL COMMENT '序号(征收)',
  `XH` int(11) NOT NULL COMMENT '序号',
  `XMLB` smallint(6) NOT NULL COMMENT '项目类别',
  `XMNM` varchar(40) DEFAULT NULL COMMENT '项目内码',
  `ZSPMBM` int(11) NOT NULL COMMENT '征收品目',
  `DKDJBM` int(11) NOT NULL COMMENT '代扣代缴编码',
  `YNSE` decimal(16,2) NOT NULL COMMENT '应纳税额',
  `PZBM` int(11) NOT NULL COMMENT '票证类型',
  `ZGBM` int(11) NOT NULL COMMENT '票证字规',
  `SPH` int(11) NOT NULL COMMENT '税票号码',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CZRQ_ZS`,`QYNM_ZS`,`SBH_ZS`,`XH_ZS`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='不动产、建筑业分项目已纳税款明细';

DROP TABLE IF EXISTS `zs_bdc_jgcmxb`;
CREATE TABLE `zs_bdc_jgcmxb` (
  `JZXMNM` varchar(40) NOT NULL COMMENT '建筑项目内码',
  `XH` int(11) NOT NULL COMMENT '序号',
  `CLMC` varchar(60) NOT NULL COMMENT '材料名称',
  `JE` decimal(16,2) NOT NULL COMMENT '金额',
  `CZRQ` int(11) NOT NULL COMMENT '操作日期',
  `CZYBM` int(11) NOT NULL COMMENT '操作员编码',
  `SBH` int(11) NOT NULL COMMENT '识别号',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`JZXMNM`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='甲供财明细表';

DROP TABLE IF EXISTS `zs_bdc_jgcmxb_tmp`;
CREATE TABLE `zs_bdc_jgcmxb_tmp` (
  `CZRQ` int(11) NOT NULL DEFAULT '0' COMMENT '操作日期',
  `CZYBM` int(11) NOT NULL DEFAULT '0' COMMENT '操作员编码',
  `SBH` int(11) NOT NULL DEFAULT '0' COMMENT '识别号',
  `XH` int(11) NOT NULL DEFAULT '0' COMMENT '序号',
  `JZXMNM` varchar(40) DEFAULT '0' COMMENT '建筑项目内码',
  `XH_ZS` int(11) DEFAULT NULL COMMENT '序号(正式)',
  `CLMC` varchar(60) DEFAULT '0' COMMENT '材料名称',
  `JE` decimal(16,2) DEFAULT '0.00' COMMENT '金额',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CZRQ`,`CZYBM`,`SBH`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='甲供财明细表(临时)';

DROP TABLE IF EXISTS `zs_bdc_sbjkmxb`;
CREATE TABLE `zs_bdc_sbjkmxb` (
  `JZXMNM` varchar(40) NOT NULL COMMENT '建筑项目内码',
  `XH` int(11) NOT NULL COMMENT '序号',
  `FPHM` int(11) NOT NULL COMMENT '发票号码',
  `FPDM` varchar(10) NOT NULL COMMENT '发票代码',
  `GRSBMC` varchar(60) NOT NULL COMMENT '购入设备名称',
  `GRRQ` int(11) NOT NULL COMMENT '购买日期',
  `JE` decimal(16,2) NOT NULL COMMENT '金额',
  `SYJE` decimal(16,2) NOT NULL COMMENT '使用金额',
  `CZRQ` int(11) NOT NULL COMMENT '作操日期',
  `CZYBM` int(11) NOT NULL COMMENT '作操员编码',
  `SBH` int(11) NOT NULL COMMENT '识别号',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`JZXMNM`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='设备价款明细表';

DROP TABLE IF EXISTS `zs_bdc_sbjkmxb_tmp`;
CREATE TABLE `zs_bdc_sbjkmxb_tmp` (
  `CZRQ` int(11) NOT NULL DEFAULT '0' COMMENT '操作日期',
  `CZYBM` int(11) NOT NULL DEFAULT '0' COMMENT '操作员编码',
  `SBH` int(11) NOT NULL DEFAULT '0',
  `XH` int(11) NOT NULL,
  `JZXMNM` varchar(40) NOT NULL DEFAULT '0' COMMENT '建筑项目内码',
  `XH_ZS` int(11) DEFAULT NULL COMMENT '序号(正式)',
  `FPHM` int(11) NOT NULL DEFAULT '0' COMMENT '发票号码',
  `FPDM` varchar(10) NOT NULL DEFAULT '0' COMMENT '发票代码',
  `GRSBMC` varchar(60) NOT NULL DEFAULT '0' COMMENT '购入设备名称',
  `GRRQ` int(11) NOT NULL DEFAULT '0' COMMENT '购买日期',
  `JE` decimal(16,2) NOT NULL DEFAULT '0.00' COMMENT '金额',
  `SYJE` decimal(16,2) NOT NULL DEFAULT '0.00' COMMENT '使用金额',
  `YYBJ` tinyint(4) NOT NULL DEFAULT '0' COMMENT '已用标记',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CZRQ`,`CZYBM`,`SBH`,`XH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='设备价款明细表(临时)';

DROP TABLE IF EXISTS `zs_bdc_yys_fb`;
CREATE TABLE `zs_bdc_yys_fb` (
  `CZRQ_MX` int(11) NOT NULL COMMENT '操作日期(明细)',
  `CZYBM_MX` int(11) NOT NULL COMMENT '企业内码(明细)',
  `SBH_MX` varchar(40) NOT NULL DEFAULT '' COMMENT '识别号',
  `XH_MX` int(11) NOT NULL COMMENT '序号(明细)',
  `XH` int(11) NOT NULL COMMENT '序号',
  `XMLB` smallint(6) NOT NULL COMMENT '项目类别',
  `XMNM` varchar(40) DEFAULT NULL COMMENT '项目内码',
  `FCNM` varchar(40) DEFAULT NULL COMMENT '房产内码',
  `XMSRLXBM` tinyint(4) NOT NULL COMMENT '项目收入类型编码',
  `JE` decimal(18,2) NOT NULL COMMENT '金额',
  `FPHM` int(11) DEFAULT NULL COMMENT '发票号码',
  `FPBM` int(11) DEFAULT NULL COMMENT '发票编码',
  `ZGBM` int(11) DEFAULT NULL COMMENT '字轨编码',
  `XH_FP` int(11) DEFAULT NULL COMMENT '序号(发票)',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CZRQ_MX`,`CZYBM_MX`,`SBH_MX`,`XH_MX`,`XH`),
  KEY `zs_bdc_yys_fb_fp` (`FPHM`,`FPBM`,`ZGBM`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='不动产、建筑业营业税应税收入附表';

DROP TABLE IF EXISTS `zs_ccdkdj`;
CREATE TABLE `zs_ccdkdj` (
  `CZRQ` int(11) NOT NULL,
  `CZYBM` int(11) NOT NULL,
  `SBH` int(11) NOT NULL,
  `XH` int(11) NOT NULL,
  `NSRSBH` varchar(30) DEFAULT NULL,
  `ZJBM` int(11) DEFAULT NULL,
  `ZJBH` varchar(30) DEFAULT NULL,
  `NSRMC` varchar(100) NOT NULL,
  `DZ` varchar(100) DEFAULT NULL,
  `YB` varchar(6) DEFAULT NULL,
  `LXDH` varchar(30) DEFAULT NULL,
  `YDDH` varchar(30) DEFAULT NULL,
  `CCH` varchar(30) DEFAULT NULL,
  `CCLXBM` int(11) NOT NULL,
  `HDZKRS` int(11) NOT NULL DEFAULT '1',
  `CCL` int(11) NOT NULL DEFAULT '1',
  `ZZDW` decimal(14,8) NOT NULL DEFAULT '0.00000000',
  `DWSE` decimal(12,2) NOT NULL DEFAULT '0.00',
  `YNSE` decimal(12,2) NOT NULL DEFAULT '0.00',
  `YJSE` decimal(12,2) NOT NULL DEFAULT '0.00',
  `JMSE` decimal(12,2) NOT NULL DEFAULT '0.00',
  `ZNJ` decimal(12,2) NOT NULL DEFAULT '0.00',
  `SSQSRQ` int(11) NOT NULL,
  `SSZZRQ` int(11) NOT NULL,
  `BXDH` varchar(30) NOT NULL,
  `BXQSRQ` int(11) NOT NULL,
  `BXZZRQ` int(11) NOT NULL,
  `BXBLRQ` int(11) NOT NULL,
  `SPH` int(11) DEFAULT NULL,
  `PZBM` int(11) DEFAULT NULL,
  `ZGBM` int(11) DEFAULT NULL,
  `SWJBM_PZ` int(11) NOT NULL,
  `SWJBM_CC` int(11) NOT NULL,
  `SWJBM_BX` int(11) NOT NULL,
  `ZFRQ` int(11) NOT NULL DEFAULT '99999999',
  `CZYBM_ZFR` int(11) DEFAULT NULL,
  `CSBJ` tinyint(4) NOT NULL DEFAULT '2',
  `JYM` varchar(32) DEFAULT NULL,
  `QYNM` varchar(40) DEFAULT NULL COMMENT '企业内码',
  `QYID` varchar(30) DEFAULT NULL,
  `SWJBM` int(11) DEFAULT NULL,
  PRIMARY KEY (`CZYBM`,`SBH`,`XH`,`CZRQ`)
) ENGINE=MyISAM DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `zs_ccdkdjscjg`;
CREATE TABLE `zs_ccdkdjscjg` (
  `CZRQ` int(11) NOT NULL,
  `CZYBM` int(11) NOT NULL,
  `SBH` int(11) NOT NULL,
  `NSRSBH` varchar(30) DEFAULT NULL,
  `SBRQ` int(11) DEFAULT NULL,
  `NSRMC` varchar(100) DEFAULT NULL,
  `KHYH` varchar(100) DEFAULT NULL,
  `YHZH` varchar(50) DEFAULT NULL,
  `QSRQ` int(11) DEFAULT NULL,
  `ZZRQ` int(11) DEFAULT NULL,
  PRIMARY KEY (`CZRQ`,`CZYBM`,`SBH`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk;

DROP TABLE IF EXISTS `zs_jzy_fxmdk`;
CREATE TABLE `zs_jzy_fxmdk` (
  `CZRQ_MX` int(11) NOT NULL,
  `QYNM_MX` int(11) DEFAULT NULL,
  `XMLB` smallint(6) NOT NULL COMMENT '项目类别',
  `XMNM` varchar(40) NOT NULL COMMENT '项目内码',
  `ZSPMBM` int(11) NOT NULL COMMENT '征收品目',
  `DKDJBM` int(11) NOT NULL COMMENT '代扣代缴编码',
  `YNSE` decimal(16,2) NOT NULL COMMENT '应纳税额',
  `CZRQ_ZS` int(11) DEFAULT NULL COMMENT '操作日期(征收)',
  `QYNM_ZS` int(11) DEFAULT NULL COMMENT '企业内码(征收)',
  `SBH_ZS` int(11) DEFAULT NULL COMMENT '识别号(征收)',
  `XH_ZS` int(11) DEFAULT NULL COMMENT '序号(征收)',
  `CZYBM` int(11) DEFAULT NULL COMMENT '操作员编码',
  `JYM` varchar(32) DEFAULT NULL COMMENT '校验码',
  PRIMARY KEY (`CZRQ_MX`)
) ENGINE=InnoDB DEFAULT CHARSET=gbk COMMENT='建筑业分项目代扣代缴表';

