/*
 * Checks the LQR8843 and LQM6631 register maps with Qt Test. registerRows holds one row per
 * register: key, address, word count, value right after construction, and field layout text.
 * parseLayout turns the layout text into field records that the data-driven slots compare against
 * each register fetched by key. The tests cover name order, failed lookups, masking of whole-value
 * and field writes, field-name lists, meta-object class names, read and write command text, and
 * the factory singletons. Every test function except factorySuites builds its own suite through
 * makeSuite, so writes made by one data row never show up in another.
 */
#include "register/RegisterBase.h"
#include "register/ZirRegisterFactory.h"
#include "registers/lqm6631/Lqm6631Registers.h"
#include "registers/lqm6631/ZirRegisterLqm6631.h"
#include "registers/lqr8843/Lqr8843Registers.h"
#include "registers/lqr8843/ZirRegisterLqr8843.h"
#include "tests/register/ZirRegisterSweep.h"

#include <QMetaObject>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Only the exact, case-sensitive string "LQR8843" selects that chip; any other text, misspellings
// included, yields the LQM6631 suite. The returned unique_ptr destroys the suite at the end of the
// calling test, so RegisterBase pointers fetched from it are used only while it lives.
std::unique_ptr<ZirRegisterSuite> makeSuite(const QString &chip)
{
    if (chip == QLatin1String("LQR8843"))
        return std::make_unique<ZirRegisterLqr8843>();
    return std::make_unique<ZirRegisterLqm6631>();
}

// Every register of both maps: key, address, words, value right after construction, and its fields as
// "name [msb:lsb] = reset" (a single bit as [b]), lowest bit first.
struct RegisterRow
{
    // The chip name as used by makeSuite and in the meta-object namespace prefix.
    const char *chip;
    // Register key exactly as getRegister expects it. Lookup is case-sensitive, and keys are
    // unique within one chip.
    const char *key;
    // Address byte. In each chip, rows are listed in address order, not in key order.
    int address;
    // Number of 16-bit words: 1, 2 or 3 in this table.
    int units;
    // Whole value right after construction. Every row's value fits in 32 bits, even for the
    // three-word registers.
    quint64 reset;
    // Fields joined by "; ", each as "name [msb:lsb] = reset" or "name [bit] = reset", with a
    // decimal reset value.
    const char *layout;
};

// One parsed field. A single-bit field has msb equal to lsb.
struct FieldLayout
{
    // Short field name, without the "key." prefix that m_fieldNames carries.
    QString name;
    int msb;
    int lsb;
    // Decimal reset of this field alone, already shifted down to bit 0.
    quint32 reset;
};

// Splits the text on exactly "; " and matches each piece against the whole pattern. A single piece
// that fails returns an empty vector, and registerRow rejects that with QVERIFY. For example,
// "sa_v0 [5:0] = 3" gives name sa_v0, msb 5, lsb 0, reset 3, while "sa_ram_wr [15] = 0" gives msb
// 15 and lsb 15. An empty layout string splits into one empty piece, which fails the match and
// also yields an empty vector.
QVector<FieldLayout> parseLayout(const QString &layout)
{
    // The regex is static, so it is built once for all calls. The ^ and $ anchors make a piece
    // with extra spaces or hex digits fail instead of matching partly.
    static const QRegularExpression pattern(QStringLiteral("^(\\w+) \\[(\\d+)(?::(\\d+))?\\] = (\\d+)$"));
    QVector<FieldLayout> fields;
    for (const QString &text : layout.split(QStringLiteral("; "))) {
        const QRegularExpressionMatch m = pattern.match(text);
        if (!m.hasMatch())
            return {};
        const int msb = m.captured(2).toInt();
        // An unmatched optional group captures an empty string, which marks a single-bit field
        // whose lsb equals its msb.
        fields.append({m.captured(1), msb, m.captured(3).isEmpty() ? msb : m.captured(3).toInt(),
                       m.captured(4).toUInt()});
    }
    return fields;
}

// Builds the table anew on each call, so callers may filter or sort their own copy. Each chip's
// reset value equals the sum of its fields' resets shifted to their lsb positions.
QVector<RegisterRow> registerRows()
{
    QVector<RegisterRow> rows;
    // Captures rows by reference and appends in call order, so LQR8843 rows come first, in address
    // order.
    auto row = [&rows](const char *chip, const char *key, int address, int units, quint64 reset, const char *layout) {
        rows.append({chip, key, address, units, reset, layout});
    };
    row("LQR8843", "i2c_ad_ctrl", 0x00, 1, 0x002cull, "i2c_slave_address [6:0] = 44; i2c_cfg_change [8] = 0");
    row("LQR8843", "reset_ctl", 0x02, 1, 0x001eull,
        "reset_adc_logic [0] = 0; reset_tx_logic [1] = 1; reset_ctrl_logic [2] = 1; reset_cal_logic [3] = 1; "
        "reset_shf_logic [4] = 1");
    row("LQR8843", "tx_mode_ctl", 0x04, 1, 0x0000ull, "tx_mode [1:0] = 0");
    row("LQR8843", "pll_ctl", 0x06, 1, 0x0000ull, "pll_cfg [1:0] = 0; pll_bypass [8] = 0");
    row("LQR8843", "pll_reset", 0x08, 1, 0x0001ull, "reset_pll_logic [0] = 1");
    // 0x1f400019 splits into a low half of 0x0019 = 25 and a high half of 0x1f40 = 8000, matching
    // the two timer fields.
    row("LQR8843", "rst_dly_ctl", 0x0a, 2, 0x1f400019ull,
        "reset_dly_timer0 [15:0] = 25; reset_dly_timer1 [31:16] = 8000");
    row("LQR8843", "trig_timer", 0x0e, 2, 0x03200320ull, "trig_lo_timer [15:0] = 800; trig_hi_timer [31:16] = 800");
    row("LQR8843", "trig_gen_ctl", 0x12, 1, 0x0000ull,
        "trig_sel [0] = 0; trig_mode [1] = 0; trig_start [2] = 0; trig_stop [3] = 0; cnt_clr [4] = 0");
    row("LQR8843", "tx_clk_ctl", 0x14, 1, 0x0000ull, "tx_clk_sel [1:0] = 0");
    row("LQR8843", "tx_ctl", 0x16, 1, 0x0000ull, "tx_crc_en [0] = 0; ctd_fir_en [1] = 0; tx_cnt_sel [2] = 0");
    row("LQR8843", "cnt_ctl", 0x18, 1, 0x0000ull, "cnt_tx_site [1:0] = 0");
    row("LQR8843", "sa_ctl", 0x1a, 1, 0x0004ull, "sa_capture [0] = 0; sa_mode [1] = 0; sa_cal_en [2] = 1");
    // 0x2203 = 3 in bits 5:0, plus 2 << 8 (0x200), plus 2 << 12 (0x2000). Bits 7:6 belong to no
    // field.
    row("LQR8843", "sa_cal_cfg", 0x1c, 1, 0x2203ull, "sa_v0 [5:0] = 3; d_neg [11:8] = 2; d_pos [15:12] = 2");
    row("LQR8843", "dpc_thd", 0x1e, 1, 0x001eull, "dpc_thd [7:0] = 30");
    row("LQR8843", "ctd_coef_wr_0_1", 0x20, 1, 0x0000ull, "ctd_coef0 [7:0] = 0; ctd_coef1 [15:8] = 0");
    row("LQR8843", "ctd_coef_wr_2_3", 0x22, 1, 0x0300ull, "ctd_coef2 [7:0] = 0; ctd_coef3 [15:8] = 3");
    row("LQR8843", "ctd_coef_wr_4_5", 0x24, 1, 0x1d0dull, "ctd_coef4 [7:0] = 13; ctd_coef5 [15:8] = 29");
    row("LQR8843", "ctd_coef_wr_6_7", 0x26, 1, 0x1d26ull, "ctd_coef6 [7:0] = 38; ctd_coef7 [15:8] = 29");
    row("LQR8843", "ctd_coef_wr_8_9", 0x28, 1, 0x030dull, "ctd_coef8 [7:0] = 13; ctd_coef9 [15:8] = 3");
    row("LQR8843", "ctd_coef_wr_10_11", 0x2a, 1, 0x0000ull, "ctd_coef10 [7:0] = 0; ctd_coef11 [15:8] = 0");
    row("LQR8843", "ctd_coef_wr_12", 0x2c, 1, 0x0000ull, "ctd_coef12 [7:0] = 0");
    row("LQR8843", "cnt_coef_ctl_0_1", 0x2e, 1, 0x0403ull, "fir_coef0 [7:0] = 3; fir_coef1 [15:8] = 4");
    row("LQR8843", "cnt_coef_ctl_2_3", 0x30, 1, 0x0b08ull, "fir_coef2 [7:0] = 8; fir_coef3 [15:8] = 11");
    row("LQR8843", "cnt_coef_ctl_4_5", 0x32, 1, 0x100eull, "fir_coef4 [7:0] = 14; fir_coef5 [15:8] = 16");
    row("LQR8843", "cnt_coef_ctl_6", 0x34, 1, 0x0011ull, "fir_coef6 [7:0] = 17");
    row("LQR8843", "sa_ram_ctl", 0x36, 1, 0x0000ull,
        "sa_ram_addr0 [7:0] = 0; sa_ram_addr1 [11:8] = 0; sa_ram_wr [15] = 0");
    row("LQR8843", "sa_ram_din", 0x38, 1, 0x0000ull, "sa_ram_din0 [7:0] = 0; sa_ram_din1 [15:8] = 0");
    row("LQR8843", "sa_ram_dout", 0x3a, 1, 0x0000ull, "sa_ram_dout0 [7:0] = 0; sa_ram_dout1 [15:8] = 0");
    row("LQR8843", "centriod", 0x3c, 2, 0x00000000ull, "mp_centroid [15:0] = 0; sp_centroid [31:16] = 0");
    row("LQR8843", "ctd_wt", 0x40, 2, 0x00000000ull, "mp_cnt_sum [15:0] = 0; sp_cnt_sum [31:16] = 0");
    row("LQR8843", "ctd_val", 0x44, 1, 0x0000ull, "mp_val [7:0] = 0; sp_val [15:8] = 0");
    row("LQR8843", "peak_ctl", 0x46, 2, 0x00140040ull, "peak_csum_min [15:0] = 64; peak_val_min [23:16] = 20");
    row("LQR8843", "peak_chk_en", 0x4a, 1, 0x0000ull, "peak_csum_chk_en [0] = 0; peak_val_chk_en [1] = 0");
    row("LQR8843", "ctd_smpl", 0x4c, 1, 0x0001ull, "ctd_smpl_times [7:0] = 1");
    row("LQR8843", "dac_ctl", 0x4e, 1, 0x0000ull,
        "dac_data [9:0] = 0; dac_manual_en [10] = 0; dac_en [11] = 0; adc_en [12] = 0");
    row("LQR8843", "ana_test", 0x50, 1, 0x0000ull, "ana_test [2:0] = 0");
    row("LQR8843", "adc_data_ch_0", 0x52, 1, 0x0000ull, "adc_data_ch [9:0] = 0");
    row("LQR8843", "adc_data_ch_1", 0x54, 1, 0x0000ull, "adc_data_ch [9:0] = 0");
    row("LQR8843", "adc_data_ch_2", 0x56, 1, 0x0000ull, "adc_data_ch [9:0] = 0");
    row("LQR8843", "adc_data_ch_3", 0x58, 1, 0x0000ull, "adc_data_ch [9:0] = 0");
    row("LQR8843", "adc_data_ch_4", 0x5a, 1, 0x0000ull, "adc_data_ch [9:0] = 0");
    row("LQR8843", "adc_oper_mode", 0x5c, 1, 0x0008ull,
        "adc_cont_mode [0] = 0; adc_scan_mode [1] = 0; adc_scan_len [4:2] = 2; adc_scan_int_mode [5] = 0; "
        "adc_soft_smpl [8] = 0");
    // 0x4688 = 0 + (1 << 3) + (2 << 6) + (3 << 9) + (4 << 12) = 0x8 + 0x80 + 0x600 + 0x4000.
    row("LQR8843", "adc_scan_que", 0x5e, 1, 0x4688ull,
        "adc_scan_que0 [2:0] = 0; adc_scan_que1 [5:3] = 1; adc_scan_que2 [8:6] = 2; adc_scan_que3 [11:9] = 3; "
        "adc_scan_que4 [14:12] = 4");
    row("LQR8843", "adc_clk_div", 0x60, 1, 0x0064ull, "adc_clk_div [10:0] = 100");
    // 0x0012040a = 10 + (1 << 10) + (1 << 17) + (1 << 20) = 0xa + 0x400 + 0x20000 + 0x100000. Bits
    // 15:12 and 31:25 belong to no field.
    row("LQR8843", "adc_smpl_mode", 0x62, 2, 0x0012040aull,
        "adc_smpl_time [9:0] = 10; adc_smpl_delay [11:10] = 1; adc_oversmpl_en [16] = 0; "
        "adc_oversmpl_time [19:17] = 1; adc_data_comp_en [24:20] = 1");
    row("LQR8843", "adc_smpl_status", 0x66, 1, 0x0000ull,
        "adc_soc_stat [0] = 0; adc_eoc_stat [1] = 0; adc_smpl_col [2] = 0; adc_smpl_inval [3] = 0; "
        "adc_ch [6:4] = 0");
    row("LQR8843", "dac_data_max", 0x68, 1, 0x0000ull, "dac_data_max [9:0] = 0");
    row("LQR8843", "dac_data_manual", 0x6a, 1, 0x0000ull, "dac_data_manual [9:0] = 0");
    row("LQR8843", "dac_data_incr", 0x6c, 1, 0x8064ull, "dac_data_incr [9:0] = 100; dac_data_incr_en [15] = 1");
    // Only the slope is nonzero: 64 << 10 = 0x10000.
    row("LQR8843", "temp_comp", 0x6e, 2, 0x00010000ull,
        "temp_comp_offset [9:0] = 0; temp_comp_slope [19:10] = 64; temp_comp_t1 [29:20] = 0");
    row("LQR8843", "adc_temp_hth", 0x72, 1, 0x03ffull, "adc_temp_hth [9:0] = 1023");
    row("LQR8843", "adc_temp_lth", 0x74, 1, 0x03ffull, "adc_temp_lth [9:0] = 1023");
    row("LQR8843", "adc_voltage_hth", 0x76, 1, 0x03ffull, "adc_voltage_hth [9:0] = 1023");
    row("LQR8843", "adc_voltage_lth", 0x78, 1, 0x03ffull, "adc_voltage_lth [9:0] = 1023");
    row("LQR8843", "boost", 0x7a, 1, 0x0340ull,
        "boost_en [0] = 0; boost_trim [6:4] = 4; fault_ov_sd_en [8] = 1; fault_ot_sd_en [9] = 1");
    row("LQR8843", "qch_trim", 0x7c, 1, 0x0010ull, "qch_trim [4:0] = 16");
    // 0x1f00 is the five interrupt-mask bits 8 to 12 set, with all five status bits 0 to 4 clear.
    row("LQR8843", "lqrint", 0x7e, 1, 0x1f00ull,
        "centroid_ready [0] = 0; adc_smpl_done [1] = 0; fault_ot [2] = 0; fault_ov [3] = 0; "
        "peak_csum_of [4] = 0; centroid_ready_int_mask [8] = 1; adc_smpl_done_int_mask [9] = 1; "
        "fault_ot_int_mask [10] = 1; fault_ov_int_mask [11] = 1; peak_csum_of_int_mask [12] = 1");
    row("LQM6631", "soft_rst_n", 0x00, 1, 0x0000ull, "soft_logic_rst_n [0] = 0; soft_upi_rst_n [1] = 0");
    row("LQM6631", "soft_auto_exposure_tgl", 0x02, 1, 0x0000ull, "soft_auto_expo_tgl [0] = 0");
    row("LQM6631", "auto_exposure_ctrl", 0x04, 1, 0x0032ull, "auto_expo_wd_th [7:0] = 50");
    row("LQM6631", "auto_exposure_cfg", 0x06, 1, 0x0a6eull,
        "auto_expo_gtar [7:0] = 110; auto_expo_gtol [15:8] = 10");
    row("LQM6631", "soft_exposure_tgl", 0x08, 1, 0x0000ull, "soft_expo_tgl [0] = 0");
    row("LQM6631", "exposure_ctrl", 0x0a, 1, 0x0140ull,
        "expo_mode [1:0] = 0; ae_en [2] = 0; shutter_mode [3] = 0; sample_period [8:4] = 20");
    row("LQM6631", "hard_exposure_ctrl", 0x0c, 1, 0x0000ull, "hard_expo_mode [1:0] = 0");
    row("LQM6631", "exposure_mask_0", 0x0e, 1, 0xffffull, "expo_mask [15:0] = 65535");
    row("LQM6631", "exposure_mask_1", 0x10, 1, 0xffffull, "expo_mask [15:0] = 65535");
    row("LQM6631", "exposure_mask_2", 0x12, 1, 0xffffull, "expo_mask [15:0] = 65535");
    row("LQM6631", "exposure_mask_3", 0x14, 1, 0xffffull, "expo_mask [15:0] = 65535");
    row("LQM6631", "exposure_mask_4", 0x16, 1, 0xffffull, "expo_mask [15:0] = 65535");
    row("LQM6631", "exposure_mask_5", 0x18, 1, 0xffffull, "expo_mask [15:0] = 65535");
    row("LQM6631", "exposure_mask_6", 0x1a, 1, 0xffffull, "expo_mask [15:0] = 65535");
    row("LQM6631", "exposure_mask_7", 0x1c, 1, 0xffffull, "expo_mask [15:0] = 65535");
    row("LQM6631", "exposure_mask_8", 0x1e, 1, 0xffffull, "expo_mask [15:0] = 65535");
    row("LQM6631", "exposure_mask_9", 0x20, 1, 0xffffull, "expo_mask [15:0] = 65535");
    row("LQM6631", "exposure_mask_10", 0x22, 1, 0xffffull, "expo_mask [15:0] = 65535");
    row("LQM6631", "exposure_mask_11", 0x24, 1, 0xffffull, "expo_mask [15:0] = 65535");
    row("LQM6631", "exposure_mask_12", 0x26, 1, 0xffffull, "expo_mask [15:0] = 65535");
    row("LQM6631", "auto_exposure_period", 0x28, 2, 0x00000000ull, "auto_expo_period [31:0] = 0");
    row("LQM6631", "exposure_period", 0x2c, 2, 0x0001e848ull, "expo_period [31:0] = 125000");
    row("LQM6631", "global_frame_ipg", 0x30, 2, 0x00000001ull, "global_frame_ipg [23:0] = 1");
    row("LQM6631", "exposure_period_ae_max", 0x34, 2, 0x0007a120ull, "expo_period_ae_max [31:0] = 500000");
    row("LQM6631", "exposure_period_ae_min", 0x38, 1, 0x00ffull, "expo_period_ae_min [15:0] = 255");
    row("LQM6631", "ae_done_state", 0x3a, 1, 0x0000ull, "ae_done_state [1:0] = 0");
    row("LQM6631", "burst_time", 0x3c, 1, 0x0001ull, "expo_burst_time [15:0] = 1");
    row("LQM6631", "burst_count", 0x3e, 1, 0x0001ull, "expo_burst_cnt [15:0] = 1");
    row("LQM6631", "gray_scale_ctrl", 0x40, 1, 0x0000ull, "gray_scale [2:0] = 0; scale_mode [3] = 0");
    row("LQM6631", "interface_cfg", 0x42, 1, 0x0010ull,
        "interface_type [0] = 0; txclk_phase [1] = 0; para_clk_freq [3:2] = 0; para_ipg_num [7:4] = 1");
    row("LQM6631", "eth_cfg", 0x44, 1, 0x003cull,
        "eth_ipg_num [3:0] = 12; eth_preamble_length [5:4] = 3; eth_vlan_en [6] = 0");
    // Three words long, but the single field covers only bits 31:0. 0x03040506 is 50595078, so the
    // top word is always 0 here.
    row("LQM6631", "image_da", 0x46, 3, 0x000003040506ull, "image_da [31:0] = 50595078");
    row("LQM6631", "image_sa", 0x4c, 3, 0x000009080a0bull, "image_sa [31:0] = 151521803");
    row("LQM6631", "image_type", 0x52, 1, 0x8808ull, "image_type [15:0] = 34824");
    // 0x91000102 has bit 31 set, so getFieldValue reports it as a negative int (see
    // fieldOperations_data).
    row("LQM6631", "image_vlan", 0x54, 2, 0x91000102ull, "image_vlan [31:0] = 2432696578");
    row("LQM6631", "tdc_cfg", 0x58, 1, 0x0000ull, "tdc_en [0] = 0");
    row("LQM6631", "tdc_da", 0x5a, 3, 0x000013141516ull, "tdc_da [31:0] = 320083222");
    row("LQM6631", "tdc_sa", 0x60, 3, 0x000019181a1bull, "tdc_sa [31:0] = 421009947");
    row("LQM6631", "tdc_type", 0x66, 1, 0x0006ull, "tdc_type [15:0] = 6");
    row("LQM6631", "tdc_vlan", 0x68, 2, 0x91000304ull, "tdc_vlan [31:0] = 2432697092");
    row("LQM6631", "i2c_ad_ctrl", 0x6c, 1, 0x002cull, "i2c_slave_address [6:0] = 44; i2c_cfg_change [8] = 0");
    // 0xc0 is interrupt_en (bit 6) and interrupt_y (bit 7). The 8-bit fields end at bit 23.
    row("LQM6631", "pad_ctrl", 0x6e, 2, 0x000000c0ull,
        "gmii_gtxc_en [0] = 0; gmii_gtxc_y [1] = 0; gmii_txen_en [2] = 0; gmii_txen_y [3] = 0; "
        "gmii_txer_en [4] = 0; gmii_txer_y [5] = 0; interrupt_en [6] = 1; interrupt_y [7] = 1; "
        "gmii_txd_en [15:8] = 0; gmii_txd_y [23:16] = 0");
    row("LQM6631", "adc_data_ch_0", 0x72, 1, 0x0000ull, "adc_data_ch [9:0] = 0");
    row("LQM6631", "adc_data_ch_1", 0x74, 1, 0x0000ull, "adc_data_ch [9:0] = 0");
    row("LQM6631", "adc_data_ch_2", 0x76, 1, 0x0000ull, "adc_data_ch [9:0] = 0");
    row("LQM6631", "adc_data_ch_3", 0x78, 1, 0x0000ull, "adc_data_ch [9:0] = 0");
    row("LQM6631", "adc_data_ch_4", 0x7a, 1, 0x0000ull, "adc_data_ch [9:0] = 0");
    row("LQM6631", "adc_oper_mode", 0x7c, 1, 0x0010ull,
        "adc_en [0] = 0; adc_cont_mode [1] = 0; adc_scan_mode [2] = 0; adc_scan_len [5:3] = 2; "
        "adc_scan_int_mode [6] = 0; adc_soft_smpl [8] = 0");
    row("LQM6631", "adc_scan_que", 0x7e, 1, 0x4688ull,
        "adc_scan_que0 [2:0] = 0; adc_scan_que1 [5:3] = 1; adc_scan_que2 [8:6] = 2; adc_scan_que3 [11:9] = 3; "
        "adc_scan_que4 [14:12] = 4");
    row("LQM6631", "adc_clk_div", 0x80, 1, 0x0064ull, "adc_clk_div [10:0] = 100");
    row("LQM6631", "adc_smpl_mode", 0x82, 2, 0x0012040aull,
        "adc_smpl_time [9:0] = 10; adc_smpl_delay [11:10] = 1; adc_oversmpl_en [16] = 0; "
        "adc_oversmpl_time [19:17] = 1; adc_data_comp_en [24:20] = 1");
    row("LQM6631", "adc_smpl_status", 0x86, 1, 0x0000ull,
        "adc_soc_stat [0] = 0; adc_eoc_stat [1] = 0; adc_smpl_col [2] = 0; adc_smpl_inval [3] = 0; "
        "adc_ch [6:4] = 0");
    row("LQM6631", "fault_ot_ctrl", 0x88, 1, 0x0001ull, "fault_ot_sd_en [0] = 1; stat_rst_logic_n [8] = 0");
    row("LQM6631", "adc_temp_hth", 0x8a, 1, 0x03ffull, "adc_temp_hth [9:0] = 1023");
    row("LQM6631", "adc_temp_lth", 0x8c, 1, 0x03ffull, "adc_temp_lth [9:0] = 1023");
    row("LQM6631", "adc_voltage_hth", 0x8e, 1, 0x03ffull, "adc_voltage_hth [9:0] = 1023");
    row("LQM6631", "adc_voltage_lth", 0x90, 1, 0x03ffull, "adc_voltage_lth [9:0] = 1023");
    row("LQM6631", "tdc_trim_mode", 0x92, 1, 0x0000ull,
        "clk4m_skew_sel [0] = 0; tdc_trim_sel [1] = 0; tdc_scale_sel [2] = 0; tdc_c_scale_ind [3] = 0; "
        "tdc_index [7:4] = 0; tdc_trim_mode [8] = 0; tdc_trim_en [9] = 0; clk4m_skew_cfg [15:10] = 0");
    row("LQM6631", "tdc_trim_ctrl", 0x94, 1, 0x0000ull,
        "tdc_trim_start [0] = 0; tdc_meas_start [1] = 0; tdc_cal_start [2] = 0; tdc_trim_ready [4] = 0; "
        "tdc_meas_ready [5] = 0; tdc_cal_ready [6] = 0");
    row("LQM6631", "tdc_scale_out", 0x96, 2, 0x00000000ull, "map_scale [12:0] = 0; zoom_scale [28:16] = 0");
    row("LQM6631", "tdc_trim_timer", 0x9a, 1, 0x03e8ull, "tdc_trim_timer [10:0] = 1000");
    row("LQM6631", "tdc_trim_out", 0x9c, 2, 0x00000000ull,
        "tdc_trim_s_out [3:0] = 0; tdc_trim_f_out [7:4] = 0; tdc_cnt_s_out [19:8] = 0; "
        "tdc_cnt_f_out [31:20] = 0");
    row("LQM6631", "tdc_trim_cfg", 0xa0, 1, 0x0000ull, "tdc_trim_s_cfg [3:0] = 0; tdc_trim_f_cfg [11:8] = 0");
    row("LQM6631", "tdc_scale_cfg", 0xa2, 2, 0x0d000800ull,
        "map_scale_cfg [12:0] = 2048; zoom_scale_cfg [28:16] = 3328");
    row("LQM6631", "tdc_expo_delay", 0xa6, 1, 0x0000ull, "tdc_expo_delay [7:0] = 0");
    row("LQM6631", "ana_test", 0xa8, 1, 0x0000ull, "ana_test [2:0] = 0");
    row("LQM6631", "tdc_ctrl", 0xaa, 1, 0x0014ull,
        "tdc_eoc_smpl_delay [3:0] = 4; tdc_data_smpl_delay [5:4] = 1; tdc_eoc [8] = 0");
    row("LQM6631", "tdc_data", 0xac, 2, 0x00000000ull, "tdc_coarse [11:0] = 0; tdc_fine [23:12] = 0");
    row("LQM6631", "auto_exposure_int", 0xb0, 1, 0x0100ull, "auto_expo_int [0] = 0; auto_expo_int_mask [8] = 1");
    row("LQM6631", "adc_smpl_done_int", 0xb2, 1, 0x0100ull,
        "adc_smpl_done [0] = 0; adc_smpl_done_int_mask [8] = 1");
    row("LQM6631", "fault_ot_int", 0xb4, 1, 0x0100ull, "fault_ot [0] = 0; fault_ot_int_mask [8] = 1");
    row("LQM6631", "fault_ov_int", 0xb6, 1, 0x0100ull, "fault_ov [0] = 0; fault_ov_int_mask [8] = 1");
    row("LQM6631", "tdc_smpl_done_int", 0xb8, 1, 0x0100ull,
        "tdc_smpl_done [0] = 0; tdc_smpl_done_int_mask [8] = 1");
    return rows;
}

}  // namespace

// Qt Test runs the private slots in declaration order. Each X_data slot supplies the rows for the
// slot X that follows it.
class TestRegistersLq : public QObject
{
    Q_OBJECT

private slots:
    void registerCount_data();
    void registerCount();
    void keyOrder_data();
    void keyOrder();
    void keyNeighbours_data();
    void keyNeighbours();
    void missingKeys_data();
    void missingKeys();
    void registerRow_data();
    void registerRow();
    void valueMasks_data();
    void valueMasks();
    void fieldOperations_data();
    void fieldOperations();
    void fieldNameLists_data();
    void fieldNameLists();
    void invariantSweep_data();
    void invariantSweep();
    void metaObjectNames_data();
    void metaObjectNames();
    void metaObjectSweep_data();
    void metaObjectSweep();
    void commandTexts_data();
    void commandTexts();
    void factorySuites_data();
    void factorySuites();
};

// The counts equal the number of table rows per chip (57 and 73). The first and last names come
// from sorting the keys as strings.
void TestRegistersLq::registerCount_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("LQR8843") << "LQR8843" << 57 << "adc_clk_div" << "tx_mode_ctl";
    QTest::newRow("LQM6631") << "LQM6631" << 73 << "adc_clk_div" << "tdc_vlan";
}

void TestRegistersLq::registerCount()
{
    QFETCH(QString, chip);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    auto suite = makeSuite(chip);
    // getRegisterNames returns a fresh QStringList. The comparisons that follow check its size,
    // its ends and the register list against one another.
    const QStringList names = suite->getRegisterNames();
    QCOMPARE(names.size(), count);
    // The register list has exactly one entry per name.
    QCOMPARE(suite->getRegisterList().size(), count);
    QCOMPARE(names.first(), first);
    QCOMPARE(names.last(), last);
}

void TestRegistersLq::keyOrder_data()
{
    QTest::addColumn<QString>("chip");
    QTest::newRow("LQR8843") << "LQR8843";
    QTest::newRow("LQM6631") << "LQM6631";
}

// The name list is every key of the map, sorted as strings, and the register list follows it.
void TestRegistersLq::keyOrder()
{
    QFETCH(QString, chip);
    QStringList expected;
    for (const RegisterRow &row : registerRows()) {
        if (chip == QLatin1String(row.chip))
            expected.append(QString::fromLatin1(row.key));
    }
    // QString's operator< compares UTF-16 code units. So "ctd_coef_wr_10_11" sorts before
    // "ctd_coef_wr_2_3", and "_" (0x5f) sorts after the digits but before the lowercase letters.
    std::sort(expected.begin(), expected.end());

    auto suite = makeSuite(chip);
    QCOMPARE(suite->getRegisterNames(), expected);
    const QList<RegisterBase *> list = suite->getRegisterList();
    QCOMPARE(list.size(), expected.size());
    for (int i = 0; i < list.size(); ++i)
        QCOMPARE(list.at(i), suite->getRegister(expected.at(i)));
}

// Each run lists keys that are adjacent in string order, where numeric order would differ
// ("exposure_mask_1" before "_10") or where a prefix sorts first ("tdc_da" before "tdc_data"). The
// "lqr head" case is the first two LQM6631 names.
void TestRegistersLq::keyNeighbours_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QStringList>("run");
    QTest::newRow("ctd coefficients")
        << "LQR8843" << QStringList{"ctd_coef_wr_0_1", "ctd_coef_wr_10_11", "ctd_coef_wr_12", "ctd_coef_wr_2_3"};
    QTest::newRow("lqrint") << "LQR8843" << QStringList{"i2c_ad_ctrl", "lqrint", "peak_chk_en"};
    QTest::newRow("exposure masks")
        << "LQM6631"
        << QStringList{"exposure_mask_1", "exposure_mask_10", "exposure_mask_11", "exposure_mask_12", "exposure_mask_2"};
    QTest::newRow("lqm head") << "LQM6631" << QStringList{"adc_clk_div", "adc_data_ch_0"};
    QTest::newRow("tdc_da") << "LQM6631" << QStringList{"tdc_da", "tdc_data"};
}

// Keys that sort next to each other as strings stand next to each other in the name list.
void TestRegistersLq::keyNeighbours()
{
    QFETCH(QString, chip);
    QFETCH(QStringList, run);
    const QStringList names = makeSuite(chip)->getRegisterNames();
    // indexOf returns -1 when the first key is missing. The QVERIFY stops the test before mid
    // could take a slice starting at -1.
    const int start = names.indexOf(run.first());
    QVERIFY(start >= 0);
    QCOMPARE(names.mid(start, run.size()), run);
}

// Near misses of real keys: the spelling "centroid" against the key "centriod", family prefixes
// without a suffix, indices past the last register, an uppercase key and the empty string.
void TestRegistersLq::missingKeys_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("key");
    QTest::newRow("centroid") << "LQR8843" << "centroid";
    QTest::newRow("ctd_coef_wr") << "LQR8843" << "ctd_coef_wr";
    QTest::newRow("cnt_coef_ctl") << "LQR8843" << "cnt_coef_ctl";
    QTest::newRow("bare adc_data_ch") << "LQR8843" << "adc_data_ch";
    QTest::newRow("adc_data_ch_5 lqr") << "LQR8843" << "adc_data_ch_5";
    QTest::newRow("upper case") << "LQR8843" << "LQRINT";
    QTest::newRow("exposure_mask_13") << "LQM6631" << "exposure_mask_13";
    QTest::newRow("adc_data_ch_5 lqm") << "LQM6631" << "adc_data_ch_5";
    QTest::newRow("bare exposure_mask") << "LQM6631" << "exposure_mask";
    QTest::newRow("empty") << "LQM6631" << "";
}

void TestRegistersLq::missingKeys()
{
    QFETCH(QString, chip);
    QFETCH(QString, key);
    auto suite = makeSuite(chip);
    const int count = suite->getRegisterNames().size();
    // getRegister answers an unknown key with a null pointer.
    QVERIFY(!suite->getRegister(key));
    // Looking up an absent key must not add an entry, so the name count stays the same before and
    // after.
    QCOMPARE(suite->getRegisterNames().size(), count);
}

void TestRegistersLq::registerRow_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("units");
    QTest::addColumn<quint64>("reset");
    QTest::addColumn<QString>("layout");
    for (const RegisterRow &row : registerRows()) {
        // Row names are "chip key". These are unique because no key repeats within a chip.
        QTest::addRow("%s %s", row.chip, row.key)
            << row.chip << row.key << row.address << row.units << row.reset << row.layout;
    }
}

// Every register against its row: address, word count, base defaults, the value and every field right after
// construction, the field-name list, and each field's bits.
void TestRegistersLq::registerRow()
{
    QFETCH(QString, chip);
    QFETCH(QString, key);
    QFETCH(int, address);
    QFETCH(int, units);
    QFETCH(quint64, reset);
    QFETCH(QString, layout);
    const QVector<FieldLayout> fields = parseLayout(layout);
    // Rejects a row whose layout text failed to parse, so no register can pass with zero field
    // checks.
    QVERIFY(!fields.isEmpty());

    auto suite = makeSuite(chip);
    RegisterBase *reg = suite->getRegister(key);
    QVERIFY(reg);
    // Reads the public members that every register gets from RegisterBase: address, word count, 2
    // bytes per word, a 1-byte address and fixed command codes "0300" for writes and "0400" for
    // reads.
    QCOMPARE(reg->m_address, address);
    QCOMPARE(int(reg->m_units), units);
    QCOMPARE(reg->m_unitBytes, 2);
    QCOMPARE(reg->m_addrBytes, 1);
    QCOMPARE(reg->m_writeCode, QStringLiteral("0300"));
    QCOMPARE(reg->m_readCode, QStringLiteral("0400"));
    // The register has no QObject parent.
    QVERIFY(!reg->parent());
    // getValue is widened to quint64 for the comparison, which matches the 64-bit reset column.
    QCOMPARE(quint64(reg->getValue()), reset);

    QStringList names;
    for (const FieldLayout &field : fields) {
        // m_fieldNames holds "key.field" in layout order, lowest bit first. getFieldValue, in
        // contrast, takes only the short name.
        names.append(key + QLatin1Char('.') + field.name);
        // The freshly built register must already hold each field's reset, read back as an int.
        QCOMPARE(reg->getFieldValue(field.name), int(field.reset));
    }
    QCOMPARE(reg->m_fieldNames, names);

    quint32 covered = 0;
    for (const FieldLayout &field : fields) {
        // Builds a field mask through a 64-bit shift, so a [31:0] field computes (1 << 32) - 1 =
        // 0xffffffff without shifting a 32-bit value by 32. For example, [8:4] has width 5, giving
        // 0x1f << 4 = 0x1f0.
        const quint32 mask = quint32(((quint64(1) << (field.msb - field.lsb + 1)) - 1) << field.lsb);
        reg->setValue(0);
        // Clearing first leaves only this field's bits. The int -1 has every bit set, so the value
        // read back must equal exactly the field's mask: the write is cut to the field's width and
        // touches no neighbour.
        reg->setFieldValue(field.name, -1);
        QCOMPARE(reg->getValue(), mask);
        // Collects the union of all field masks. Writing all ones below must read back exactly
        // this union.
        covered |= mask;
    }
    reg->setValue(0xffffffffu);
    // Bits outside every field are dropped on a whole-value write. For boost the union is 0x1 |
    // 0x70 | 0x100 | 0x200 = 0x371.
    QCOMPARE(reg->getValue(), covered);
}

// Each expected read is the written value ANDed with the union of that register's field bits. For
// example, dac_data_incr gives 0x3ff | 0x8000 = 0x83ff, and sa_cal_cfg gives 0x3f | 0xf00 | 0xf000
// = 0xff3f.
void TestRegistersLq::valueMasks_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("key");
    QTest::addColumn<uint>("written");
    QTest::addColumn<uint>("read");
    QTest::newRow("boost") << "LQR8843" << "boost" << 0xffffffffu << 0x0371u;
    QTest::newRow("dac_data_incr") << "LQR8843" << "dac_data_incr" << 0xffffffffu << 0x83ffu;
    QTest::newRow("sa_cal_cfg") << "LQR8843" << "sa_cal_cfg" << 0xffffffffu << 0xff3fu;
    QTest::newRow("lqrint") << "LQR8843" << "lqrint" << 0xffffffffu << 0x1f1fu;
    QTest::newRow("lqr adc_smpl_mode") << "LQR8843" << "adc_smpl_mode" << 0xffffffffu << 0x01ff0fffu;
    QTest::newRow("centriod") << "LQR8843" << "centriod" << 0xffffffffu << 0xffffffffu;
    // 0xffff0000 sets no bit of any boost field, so the whole value reads back 0.
    QTest::newRow("boost high half") << "LQR8843" << "boost" << 0xffff0000u << 0x0000u;
    QTest::newRow("lqm adc_smpl_mode") << "LQM6631" << "adc_smpl_mode" << 0xffffffffu << 0x01ff0fffu;
    // pad_ctrl's fields end at bit 23, so the top byte of an all-ones write is lost.
    QTest::newRow("pad_ctrl") << "LQM6631" << "pad_ctrl" << 0xffffffffu << 0x00ffffffu;
    QTest::newRow("global_frame_ipg") << "LQM6631" << "global_frame_ipg" << 0xffffffffu << 0x00ffffffu;
    QTest::newRow("tdc_data") << "LQM6631" << "tdc_data" << 0xffffffffu << 0x00ffffffu;
    QTest::newRow("soft_rst_n") << "LQM6631" << "soft_rst_n" << 0xffffffffu << 0x0003u;
    // A three-word register with one 32-bit field keeps all 32 written bits.
    QTest::newRow("image_da") << "LQM6631" << "image_da" << 0xffffffffu << 0xffffffffu;
    // Only bits 0 and 8 are fields, so 0xffff keeps 0x0101.
    QTest::newRow("fault_ot_ctrl") << "LQM6631" << "fault_ot_ctrl" << 0xffffu << 0x0101u;
    // Bit 3 lies between the two groups of three flags and belongs to no field: 0x07 | 0x70 =
    // 0x77.
    QTest::newRow("tdc_trim_ctrl") << "LQM6631" << "tdc_trim_ctrl" << 0xffffu << 0x0077u;
    QTest::newRow("i2c_ad_ctrl") << "LQM6631" << "i2c_ad_ctrl" << 0xffffu << 0x017fu;
    QTest::newRow("adc_scan_que") << "LQM6631" << "adc_scan_que" << 0xffffu << 0x7fffu;
    QTest::newRow("adc_data_ch_2") << "LQM6631" << "adc_data_ch_2" << 0xffffu << 0x03ffu;
}

void TestRegistersLq::valueMasks()
{
    QFETCH(QString, chip);
    QFETCH(QString, key);
    QFETCH(uint, written);
    QFETCH(uint, read);
    auto suite = makeSuite(chip);
    RegisterBase *reg = suite->getRegister(key);
    QVERIFY(reg);
    reg->setValue(written);
    QCOMPARE(reg->getValue(), read);
}

void TestRegistersLq::fieldOperations_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("setWhole");      // setValue(whole) before the field write
    QTest::addColumn<uint>("whole");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("setField");      // setFieldValue(field, value)
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("fieldRead");      // getFieldValue(field) afterwards
    QTest::addColumn<uint>("valueRead");     // getValue() afterwards

    // 0x1ff is cut to the 7-bit field, giving 127. Bit 8 of the written value does not reach
    // i2c_cfg_change, and the reset 0x2c is fully overwritten.
    QTest::newRow("i2c_slave_address cut") << "LQR8843" << "i2c_ad_ctrl" << false << 0u << "i2c_slave_address" << true
                                           << 0x1ff << 127 << 0x007fu;
    // Field lookup is case-sensitive. The uppercase write changes nothing, the read gives 0 and
    // the value keeps its reset 0x2c.
    QTest::newRow("i2c upper case") << "LQR8843" << "i2c_ad_ctrl" << false << 0u << "I2C_SLAVE_ADDRESS" << true
                                    << 0x1ff << 0 << 0x002cu;
    QTest::newRow("adc_data_ch_0") << "LQR8843" << "adc_data_ch_0" << false << 0u << "adc_data_ch" << true << 0x7ff
                                   << 1023 << 0x03ffu;
    QTest::newRow("adc_data_ch_4") << "LQR8843" << "adc_data_ch_4" << false << 0u << "adc_data_ch" << true << 0x7ff
                                   << 1023 << 0x03ffu;
    // A register key is not a field name, so the write is ignored and the read gives 0, even
    // though the key starts with the real field name.
    QTest::newRow("adc_data_ch by key") << "LQR8843" << "adc_data_ch_1" << false << 0u << "adc_data_ch_1" << true
                                        << 0x7ff << 0 << 0x0000u;
    // 0x3ff << 10 = 0xffc00. This replaces the reset slope of 64, and the other two fields stay 0.
    QTest::newRow("temp_comp_slope") << "LQR8843" << "temp_comp" << false << 0u << "temp_comp_slope" << true << 0x3ff
                                     << 0x3ff << 0x000ffc00u;
    QTest::newRow("mp_centroid") << "LQR8843" << "centriod" << true << 0xffffffffu << "mp_centroid" << false << 0
                                 << 65535 << 0xffffffffu;
    QTest::newRow("sp_centroid") << "LQR8843" << "centriod" << true << 0xffffffffu << "sp_centroid" << false << 0
                                 << 65535 << 0xffffffffu;
    // The register's own key is not one of its fields, so the read gives 0 while the value stays
    // all ones.
    QTest::newRow("centroid is no field") << "LQR8843" << "centriod" << true << 0xffffffffu << "centriod" << false
                                          << 0 << 0 << 0xffffffffu;
    // Names are looked up only among this register's own fields. A field of the neighbouring
    // register is ignored.
    QTest::newRow("other coefficient") << "LQR8843" << "ctd_coef_wr_0_1" << false << 0u << "ctd_coef2" << true << 7
                                       << 0 << 0x0000u;
    // Here the field shares its register's name, so the lookup succeeds. 0x1ab is cut to the 8-bit
    // field, giving 0xab.
    QTest::newRow("dpc_thd like its class") << "LQR8843" << "dpc_thd" << false << 0u << "dpc_thd" << true << 0x1ab
                                            << 0xab << 0x00abu;
    // Writing 0 clears only bit 12, so the reset 0x1f00 becomes 0x0f00.
    QTest::newRow("lqrint mask") << "LQR8843" << "lqrint" << false << 0u << "peak_csum_of_int_mask" << true << 0 << 0
                                 << 0x0f00u;
    // 31 << 20 = 0x1f00000 replaces the reset 1 << 20. The other reset fields stay, giving
    // 0x0002040a + 0x01f00000 = 0x01f2040a.
    QTest::newRow("adc_data_comp_en 5 bits") << "LQR8843" << "adc_smpl_mode" << false << 0u << "adc_data_comp_en"
                                             << true << 31 << 31 << 0x01f2040au;
    // 63 is cut to the 5-bit field, giving 31. 31 << 4 = 0x1f0 replaces the reset 20 << 4 = 0x140.
    QTest::newRow("sample_period cut") << "LQM6631" << "exposure_ctrl" << false << 0u << "sample_period" << true << 63
                                       << 31 << 0x01f0u;
    QTest::newRow("adc_data_ch lqm") << "LQM6631" << "adc_data_ch_0" << false << 0u << "adc_data_ch" << true << 0x7ff
                                     << 1023 << 0x03ffu;
    // 65535 is cut to 13 bits, giving 8191, so 0x1fff << 16 lands in the high half, and the low
    // field keeps 0x800.
    QTest::newRow("zoom_scale_cfg cut") << "LQM6631" << "tdc_scale_cfg" << false << 0u << "zoom_scale_cfg" << true
                                        << 65535 << 8191 << 0x1fff0800u;
    QTest::newRow("tdc_fine") << "LQM6631" << "tdc_data" << false << 0u << "tdc_fine" << true << 1 << 1 << 0x1000u;
    // The qualified form stored in m_fieldNames is not accepted as a field name. Nothing is
    // written, and the read gives 0.
    QTest::newRow("expo_mask full name") << "LQM6631" << "exposure_mask_3" << false << 0u
                                         << "exposure_mask_3.expo_mask" << true << 0 << 0 << 0xffffu;
    QTest::newRow("expo_mask capitals") << "LQM6631" << "exposure_mask_3" << false << 0u << "EXPO_MASK" << false
                                        << 0 << 0 << 0xffffu;
    QTest::newRow("expo_mask short") << "LQM6631" << "exposure_mask_12" << false << 0u << "expo_mask" << true << 0x1234
                                     << 0x1234 << 0x1234u;
    QTest::newRow("image_da fresh") << "LQM6631" << "image_da" << false << 0u << "image_da" << false << 0 << 50595078
                                    << 0x03040506u;
    // A full 32-bit field returns its bits as an int, so all ones reads as -1.
    QTest::newRow("image_da all ones") << "LQM6631" << "image_da" << true << 0xffffffffu << "image_da" << false << 0
                                       << -1 << 0xffffffffu;
    // Writing -1 to a 32-bit field sets all 32 bits.
    QTest::newRow("image_sa minus one") << "LQM6631" << "image_sa" << false << 0u << "image_sa" << true << -1 << -1
                                        << 0xffffffffu;
    QTest::newRow("tdc_sa by field") << "LQM6631" << "tdc_sa" << true << 0u << "tdc_sa" << true << 0x7fffffff
                                     << 0x7fffffff << 0x7fffffffu;
    // 0x91000102 = 2432696578, and 2432696578 - 4294967296 = -1862270718 once it is read as an
    // int.
    QTest::newRow("image_vlan fresh") << "LQM6631" << "image_vlan" << false << 0u << "image_vlan" << false << 0
                                      << -1862270718 << 0x91000102u;
    QTest::newRow("tdc_vlan fresh") << "LQM6631" << "tdc_vlan" << false << 0u << "tdc_vlan" << false << 0
                                    << -1862270204 << 0x91000304u;
    // -2 fills all 32 bits as 0xfffffffe and reads back as -2.
    QTest::newRow("expo_period negative") << "LQM6631" << "exposure_period" << false << 0u << "expo_period" << true
                                          << -2 << -2 << 0xfffffffeu;
    // The field is 24 bits wide, so -1 is cut to 0xffffff. That reads back as the positive
    // 16777215, not -1.
    QTest::newRow("global_frame_ipg negative") << "LQM6631" << "global_frame_ipg" << false << 0u << "global_frame_ipg"
                                               << true << -1 << 0xffffff << 0x00ffffffu;
    QTest::newRow("burst_count field") << "LQM6631" << "burst_count" << false << 0u << "expo_burst_cnt" << false << 0
                                       << 1 << 0x0001u;
    // The key is not a field name, so the write of 9 is ignored, the read gives 0 and the value
    // keeps its reset 1.
    QTest::newRow("burst_count by key") << "LQM6631" << "burst_count" << false << 0u << "burst_count" << true << 9
                                        << 0 << 0x0001u;
}

void TestRegistersLq::fieldOperations()
{
    QFETCH(QString, chip);
    QFETCH(QString, key);
    QFETCH(bool, setWhole);
    QFETCH(uint, whole);
    QFETCH(QString, field);
    QFETCH(bool, setField);
    QFETCH(int, value);
    QFETCH(int, fieldRead);
    QFETCH(uint, valueRead);
    auto suite = makeSuite(chip);
    RegisterBase *reg = suite->getRegister(key);
    QVERIFY(reg);
    // The whole-value write always comes before the field write, so a row can first set a
    // background value and then change one field within it.
    if (setWhole)
        reg->setValue(whole);
    if (setField)
        reg->setFieldValue(field, value);
    // Both reads happen after the writes. Rows with both flags false check the state right after
    // construction.
    QCOMPARE(reg->getFieldValue(field), fieldRead);
    QCOMPARE(reg->getValue(), valueRead);
}

// The expected lists follow layout order, not alphabetical order. Registers that share a class
// still prefix each field with their own key.
void TestRegistersLq::fieldNameLists_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("reset_ctl") << "LQR8843" << "reset_ctl"
                               << QStringList{"reset_ctl.reset_adc_logic", "reset_ctl.reset_tx_logic",
                                              "reset_ctl.reset_ctrl_logic", "reset_ctl.reset_cal_logic",
                                              "reset_ctl.reset_shf_logic"};
    QTest::newRow("centriod") << "LQR8843" << "centriod"
                              << QStringList{"centriod.mp_centroid", "centriod.sp_centroid"};
    QTest::newRow("lqrint") << "LQR8843" << "lqrint"
                            << QStringList{"lqrint.centroid_ready", "lqrint.adc_smpl_done", "lqrint.fault_ot",
                                           "lqrint.fault_ov", "lqrint.peak_csum_of", "lqrint.centroid_ready_int_mask",
                                           "lqrint.adc_smpl_done_int_mask", "lqrint.fault_ot_int_mask",
                                           "lqrint.fault_ov_int_mask", "lqrint.peak_csum_of_int_mask"};
    QTest::newRow("ctd_coef_wr_12") << "LQR8843" << "ctd_coef_wr_12" << QStringList{"ctd_coef_wr_12.ctd_coef12"};
    QTest::newRow("cnt_coef_ctl_4_5") << "LQR8843" << "cnt_coef_ctl_4_5"
                                      << QStringList{"cnt_coef_ctl_4_5.fir_coef4", "cnt_coef_ctl_4_5.fir_coef5"};
    QTest::newRow("lqr adc_data_ch_3") << "LQR8843" << "adc_data_ch_3" << QStringList{"adc_data_ch_3.adc_data_ch"};
    QTest::newRow("exposure_mask_7") << "LQM6631" << "exposure_mask_7" << QStringList{"exposure_mask_7.expo_mask"};
    QTest::newRow("exposure_mask_12") << "LQM6631" << "exposure_mask_12" << QStringList{"exposure_mask_12.expo_mask"};
    QTest::newRow("lqm adc_data_ch_4") << "LQM6631" << "adc_data_ch_4" << QStringList{"adc_data_ch_4.adc_data_ch"};
    QTest::newRow("image_da") << "LQM6631" << "image_da" << QStringList{"image_da.image_da"};
    QTest::newRow("burst_time") << "LQM6631" << "burst_time" << QStringList{"burst_time.expo_burst_time"};
    QTest::newRow("tdc_trim_out") << "LQM6631" << "tdc_trim_out"
                                  << QStringList{"tdc_trim_out.tdc_trim_s_out", "tdc_trim_out.tdc_trim_f_out",
                                                 "tdc_trim_out.tdc_cnt_s_out", "tdc_trim_out.tdc_cnt_f_out"};
    QTest::newRow("pad_ctrl") << "LQM6631" << "pad_ctrl"
                              << QStringList{"pad_ctrl.gmii_gtxc_en", "pad_ctrl.gmii_gtxc_y", "pad_ctrl.gmii_txen_en",
                                             "pad_ctrl.gmii_txen_y", "pad_ctrl.gmii_txer_en", "pad_ctrl.gmii_txer_y",
                                             "pad_ctrl.interrupt_en", "pad_ctrl.interrupt_y", "pad_ctrl.gmii_txd_en",
                                             "pad_ctrl.gmii_txd_y"};
}

void TestRegistersLq::fieldNameLists()
{
    QFETCH(QString, chip);
    QFETCH(QString, key);
    QFETCH(QStringList, names);
    auto suite = makeSuite(chip);
    // A const pointer is enough, because this test only reads the name list.
    const RegisterBase *reg = suite->getRegister(key);
    QVERIFY(reg);
    QCOMPARE(reg->m_fieldNames, names);
}

void TestRegistersLq::invariantSweep_data()
{
    // Reuses keyOrder's columns and rows, so the sweep runs once per chip.
    keyOrder_data();
}

// Field and value invariants of every register, and no two registers sharing an address byte.
void TestRegistersLq::invariantSweep()
{
    QFETCH(QString, chip);
    auto suite = makeSuite(chip);
    // checkSuite returns one text per broken invariant. Comparing against an empty list makes a
    // failure print each text.
    QCOMPARE(ZirRegisterSweep::checkSuite(suite.get()), QStringList());
}

// Class names carry the chip as a namespace. The numbered families adc_data_ch_N and
// exposure_mask_N share one class named without the suffix, while the coefficient registers each
// keep their own class.
void TestRegistersLq::metaObjectNames_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("className");
    QTest::newRow("i2c_ad_ctrl lqr") << "LQR8843" << "i2c_ad_ctrl" << "LQR8843::i2c_ad_ctrl";
    QTest::newRow("ctd_coef_wr_0_1") << "LQR8843" << "ctd_coef_wr_0_1" << "LQR8843::ctd_coef_wr_0_1";
    QTest::newRow("cnt_coef_ctl_6") << "LQR8843" << "cnt_coef_ctl_6" << "LQR8843::cnt_coef_ctl_6";
    QTest::newRow("centriod") << "LQR8843" << "centriod" << "LQR8843::centriod";
    QTest::newRow("lqr adc_data_ch_4") << "LQR8843" << "adc_data_ch_4" << "LQR8843::adc_data_ch";
    QTest::newRow("soft_rst_n") << "LQM6631" << "soft_rst_n" << "LQM6631::soft_rst_n";
    QTest::newRow("tdc_smpl_done_int") << "LQM6631" << "tdc_smpl_done_int" << "LQM6631::tdc_smpl_done_int";
    QTest::newRow("exposure_mask_11") << "LQM6631" << "exposure_mask_11" << "LQM6631::exposure_mask";
    QTest::newRow("lqm adc_data_ch_0") << "LQM6631" << "adc_data_ch_0" << "LQM6631::adc_data_ch";
    QTest::newRow("i2c_ad_ctrl lqm") << "LQM6631" << "i2c_ad_ctrl" << "LQM6631::i2c_ad_ctrl";
}

void TestRegistersLq::metaObjectNames()
{
    QFETCH(QString, chip);
    QFETCH(QString, key);
    QFETCH(QString, className);
    auto suite = makeSuite(chip);
    RegisterBase *reg = suite->getRegister(key);
    QVERIFY(reg);
    QCOMPARE(QString::fromLatin1(reg->metaObject()->className()), className);
}

void TestRegistersLq::metaObjectSweep_data()
{
    keyOrder_data();
}

// Every class: its own qualified name, RegisterBase as its super class, nothing declared of its own, and the
// cast by name answering for its name and RegisterBase's only.
void TestRegistersLq::metaObjectSweep()
{
    QFETCH(QString, chip);
    auto suite = makeSuite(chip);
    const QMetaObject &qobjectMeta = QObject::staticMetaObject;
    // The same class name in the other chip's namespace must not be accepted by qt_metacast.
    const char *otherNamespace = chip == QLatin1String("LQR8843") ? "LQM6631::" : "LQR8843::";
    // Counts distinct classes by their static meta objects, since registers that share a class
    // return the same QMetaObject.
    QSet<const QMetaObject *> classes;
    for (const QString &key : suite->getRegisterNames()) {
        RegisterBase *reg = suite->getRegister(key);
        const QMetaObject *meta = reg->metaObject();
        classes.insert(meta);
        const QString name = QString::fromLatin1(meta->className());
        QVERIFY2(name.startsWith(chip + QLatin1String("::")), qPrintable(key));
        // Strips the "CHIP::" prefix, the chip name plus two colons, leaving the bare class name.
        const QString cls = name.mid(chip.size() + 2);
        // A key must equal its class name or be that name plus "_" and a number below 13. For
        // example, exposure_mask_12 gives class exposure_mask and suffix 12.
        QVERIFY2(key == cls || (key.startsWith(cls + QLatin1Char('_'))
                                && key.mid(cls.size() + 1).toUInt() < 13u),
                 qPrintable(key));
        QVERIFY(meta->superClass());
        QCOMPARE(meta->superClass()->className(), "RegisterBase");
        QCOMPARE(meta->superClass()->superClass(), &qobjectMeta);
        // Counts include inherited members, so equality with QObject means neither RegisterBase
        // nor the register class adds any method or property.
        QCOMPARE(meta->methodCount(), qobjectMeta.methodCount());
        QCOMPARE(meta->propertyCount(), qobjectMeta.propertyCount());
        QCOMPARE(meta->enumeratorCount(), 0);
        QCOMPARE(meta->classInfoCount(), 0);
        // qt_metacast returns the object itself for its own qualified name and for "RegisterBase".
        QCOMPARE(reg->qt_metacast(meta->className()), static_cast<void *>(reg));
        QCOMPARE(reg->qt_metacast("RegisterBase"), static_cast<void *>(reg));
        // It returns null for the other chip's qualified name and for the unqualified class name,
        // so only the exact namespace matches.
        QVERIFY(!reg->qt_metacast((QByteArray(otherNamespace) + cls.toLatin1()).constData()));
        QVERIFY(!reg->qt_metacast(cls.toLatin1().constData()));
        QVERIFY(reg->inherits("RegisterBase"));
    }
    // The shared classes explain the counts: LQR8843 has 57 registers, minus 4 for the five
    // adc_data_ch registers sharing a class, giving 53. LQM6631 has 73, minus 4 and minus 12 for
    // the thirteen exposure masks, giving 57.
    QCOMPARE(classes.size(), chip == QLatin1String("LQR8843") ? 53 : 57);
}

void TestRegistersLq::commandTexts_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("setWhole");
    QTest::addColumn<uint>("whole");
    QTest::addColumn<QString>("readText");
    QTest::addColumn<QString>("writeText");
    // One word at 0x6c: 2 data bytes, lowest first.
    QTest::newRow("i2c_ad_ctrl") << "LQM6631" << "i2c_ad_ctrl" << false << 0u << "0400 0002 6c02 0000"
                                 << "030000046c022c00 0000";
    // Two words at 0x0a: 4 data bytes 0x19 0x00 0x40 0x1f.
    QTest::newRow("rst_dly_ctl") << "LQR8843" << "rst_dly_ctl" << false << 0u << "0400 0002 0a04 0000"
                                 << "030000060a041900401f 0000";
    // After setValue, the four data bytes come out lowest first: 0x12345678 gives 78 56 34 12. In
    // these rows, the byte after "030000" is two more than the number of data bytes.
    QTest::newRow("centriod") << "LQR8843" << "centriod" << true << 0x12345678u << "0400 0002 3c04 0000"
                              << "030000063c0478563412 0000";
    // All ones written to temp_comp keeps only its 30 field bits (0x3fffffff), so the last data
    // byte is 3f.
    QTest::newRow("temp_comp") << "LQR8843" << "temp_comp" << true << 0xffffffffu << "0400 0002 6e04 0000"
                               << "030000066e04ffffff3f 0000";
    // Three words at 0x46: 6 data bytes, the top word 0.
    QTest::newRow("image_da") << "LQM6631" << "image_da" << false << 0u << "0400 0002 4606 0000"
                              << "030000084606060504030000 0000";
    // Reset 0x19181a1b gives 1b 1a 18 19, followed by a third word of 0000.
    QTest::newRow("tdc_sa") << "LQM6631" << "tdc_sa" << false << 0u << "0400 0002 6006 0000"
                            << "0300000860061b1a18190000 0000";
    // A 32-bit all-ones write leaves the third word at 0000.
    QTest::newRow("image_sa ones") << "LQM6631" << "image_sa" << true << 0xffffffffu << "0400 0002 4c06 0000"
                                   << "030000084c06ffffffff0000 0000";
    // A one-word register at 0x26 with its reset 0xffff sends ff ff.
    QTest::newRow("exposure_mask_12") << "LQM6631" << "exposure_mask_12" << false << 0u << "0400 0002 2602 0000"
                                      << "030000042602ffff 0000";
}

void TestRegistersLq::commandTexts()
{
    QFETCH(QString, chip);
    QFETCH(QString, key);
    QFETCH(bool, setWhole);
    QFETCH(uint, whole);
    QFETCH(QString, readText);
    QFETCH(QString, writeText);
    auto suite = makeSuite(chip);
    RegisterBase *reg = suite->getRegister(key);
    QVERIFY(reg);
    if (setWhole)
        reg->setValue(whole);
    // The read command takes the address narrowed to 16 bits and a byte count of words times 2.
    // For example, three words give 06, which the read text places after the address byte.
    QCOMPARE(reg->readCmd(quint16(reg->m_address), reg->m_units * reg->m_unitBytes), readText);
    // The write text is built from the value current at this point, so it reflects any setValue
    // call above.
    QCOMPARE(reg->writeValueCmd(), writeText);
}

// In these rows, RegisterType values 2 and 3 select the LQR8843 and LQM6631 maps.
void TestRegistersLq::factorySuites_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("className");
    QTest::newRow("type 2") << 2 << "LQR8843" << 57 << "lqrint" << "LQR8843::lqrint";
    QTest::newRow("type 3") << 3 << "LQM6631" << 73 << "tdc_vlan" << "LQM6631::tdc_vlan";
}

void TestRegistersLq::factorySuites()
{
    QFETCH(int, type);
    QFETCH(QString, chip);
    QFETCH(int, count);
    QFETCH(QString, key);
    QFETCH(QString, className);
    // The factory's names must match a suite built directly through makeSuite, with the same count
    // and order.
    ZirRegisterFactory *factory = ZirRegisterFactory::Instance(RegisterType(type));
    QVERIFY(factory);
    const QStringList names = factory->getRegisterNames();
    QCOMPARE(names.size(), count);
    QCOMPARE(names, makeSuite(chip)->getRegisterNames());
    QCOMPARE(factory->getRegisterList().size(), count);
    RegisterBase *reg = factory->getRegister(key);
    QVERIFY(reg);
    QCOMPARE(QString::fromLatin1(reg->metaObject()->className()), className);
    // A second Instance call for the same type returns the same pointer, so the factory is kept
    // per type rather than rebuilt.
    QCOMPARE(ZirRegisterFactory::Instance(RegisterType(type)), factory);
}

// Runs the tests under a QCoreApplication, without a GUI application object.
QTEST_GUILESS_MAIN(TestRegistersLq)
#include "tst_registers_lq.moc"
