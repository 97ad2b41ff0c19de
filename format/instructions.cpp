#include "format/instructions.h"

namespace {

// Operand templates, one per distinct byte string; named after the operands
// (p = parentheses, x = r*, m = r-, digits = slot numbers).
const std::uint8_t tpl_none[] = {0x00};
const std::uint8_t tpl_a_r0[] = {0x05, 0x96, 0xC7, 0x96, 0x97, 0xC4};
const std::uint8_t tpl_a_xh0[] = {0x05, 0x96, 0xC7, 0x96, 0x97, 0xDC};
const std::uint8_t tpl_a_yh0[] = {0x05, 0x96, 0xC7, 0x96, 0x97, 0xE0};
const std::uint8_t tpl_a_pixn0[] = {0x08, 0x96, 0xC7, 0x95, 0xA3, 0x96, 0xD0, 0x97, 0xC0};
const std::uint8_t tpl_a_piyn0[] = {0x08, 0x96, 0xC7, 0x95, 0xA3, 0x96, 0xD2, 0x97, 0xC0};
const std::uint8_t tpl_a_n0[] = {0x04, 0x96, 0xC7, 0x97, 0xC0};
const std::uint8_t tpl_hl_rr0[] = {0x05, 0x96, 0xCC, 0x96, 0x97, 0xD0};
const std::uint8_t tpl_ix_ss0[] = {0x05, 0x96, 0xD0, 0x96, 0x97, 0xD8};
const std::uint8_t tpl_iy_ss0[] = {0x05, 0x96, 0xD2, 0x96, 0x97, 0xD8};
const std::uint8_t tpl_ix_ix[] = {0x04, 0x96, 0xD0, 0x96, 0xD0};
const std::uint8_t tpl_iy_iy[] = {0x04, 0x96, 0xD2, 0x96, 0xD2};
const std::uint8_t tpl_r0[] = {0x03, 0x96, 0x97, 0xC4};
const std::uint8_t tpl_xh0[] = {0x03, 0x96, 0x97, 0xDC};
const std::uint8_t tpl_yh0[] = {0x03, 0x96, 0x97, 0xE0};
const std::uint8_t tpl_pixn0[] = {0x06, 0x95, 0xA3, 0x96, 0xD0, 0x97, 0xC0};
const std::uint8_t tpl_piyn0[] = {0x06, 0x95, 0xA3, 0x96, 0xD2, 0x97, 0xC0};
const std::uint8_t tpl_n0[] = {0x02, 0x97, 0xC0};
const std::uint8_t tpl_n0_r1[] = {0x05, 0x97, 0xC0, 0x96, 0x97, 0xC5};
const std::uint8_t tpl_n1_pixn0[] = {0x08, 0x97, 0xC1, 0x95, 0xA3, 0x96, 0xD0, 0x97, 0xC0};
const std::uint8_t tpl_n1_piyn0[] = {0x08, 0x97, 0xC1, 0x95, 0xA3, 0x96, 0xD2, 0x97, 0xC0};
const std::uint8_t tpl_cc0_n1[] = {0x05, 0x96, 0x97, 0xE4, 0x97, 0xC1};
const std::uint8_t tpl_rr0[] = {0x03, 0x96, 0x97, 0xD0};
const std::uint8_t tpl_ix[] = {0x02, 0x96, 0xD0};
const std::uint8_t tpl_iy[] = {0x02, 0x96, 0xD2};
const std::uint8_t tpl_af_afalt[] = {0x04, 0x96, 0xD6, 0x96, 0xD4};
const std::uint8_t tpl_de_hl[] = {0x04, 0x96, 0xCA, 0x96, 0xCC};
const std::uint8_t tpl_psp_hl[] = {0x05, 0x95, 0x96, 0xCE, 0x96, 0xCC};
const std::uint8_t tpl_psp_ix[] = {0x05, 0x95, 0x96, 0xCE, 0x96, 0xD0};
const std::uint8_t tpl_psp_iy[] = {0x05, 0x95, 0x96, 0xCE, 0x96, 0xD2};
const std::uint8_t tpl_0[] = {0x01, 0xC0};
const std::uint8_t tpl_1[] = {0x01, 0xC1};
const std::uint8_t tpl_2[] = {0x01, 0xC2};
const std::uint8_t tpl_rx0_pc[] = {0x06, 0x96, 0x97, 0xC8, 0x95, 0x96, 0xC1};
const std::uint8_t tpl_a_pn0[] = {0x05, 0x96, 0xC7, 0x95, 0x97, 0xC0};
const std::uint8_t tpl_pc[] = {0x03, 0x95, 0x96, 0xC1};
const std::uint8_t tpl_phl[] = {0x03, 0x95, 0x96, 0xCC};
const std::uint8_t tpl_pix[] = {0x03, 0x95, 0x96, 0xD0};
const std::uint8_t tpl_piy[] = {0x03, 0x95, 0x96, 0xD2};
const std::uint8_t tpl_jc0_n1[] = {0x05, 0x96, 0x97, 0xE8, 0x97, 0xC1};
const std::uint8_t tpl_b_r0[] = {0x05, 0x96, 0xC0, 0x96, 0x97, 0xC4};
const std::uint8_t tpl_c_r0[] = {0x05, 0x96, 0xC1, 0x96, 0x97, 0xC4};
const std::uint8_t tpl_d_r0[] = {0x05, 0x96, 0xC2, 0x96, 0x97, 0xC4};
const std::uint8_t tpl_e_r0[] = {0x05, 0x96, 0xC3, 0x96, 0x97, 0xC4};
const std::uint8_t tpl_h_r0[] = {0x05, 0x96, 0xC4, 0x96, 0x97, 0xC4};
const std::uint8_t tpl_l_r0[] = {0x05, 0x96, 0xC5, 0x96, 0x97, 0xC4};
const std::uint8_t tpl_phl_rx0[] = {0x06, 0x95, 0x96, 0xCC, 0x96, 0x97, 0xC8};
const std::uint8_t tpl_rm0_ixh[] = {0x05, 0x96, 0x97, 0xCC, 0x96, 0xDC};
const std::uint8_t tpl_rm0_iyh[] = {0x05, 0x96, 0x97, 0xCC, 0x96, 0xE4};
const std::uint8_t tpl_rm0_ixl[] = {0x05, 0x96, 0x97, 0xCC, 0x96, 0xDD};
const std::uint8_t tpl_rm0_iyl[] = {0x05, 0x96, 0x97, 0xCC, 0x96, 0xE5};
const std::uint8_t tpl_ixh_rm0[] = {0x05, 0x96, 0xDC, 0x96, 0x97, 0xCC};
const std::uint8_t tpl_iyh_rm0[] = {0x05, 0x96, 0xE4, 0x96, 0x97, 0xCC};
const std::uint8_t tpl_ixl_rm0[] = {0x05, 0x96, 0xDD, 0x96, 0x97, 0xCC};
const std::uint8_t tpl_iyl_rm0[] = {0x05, 0x96, 0xE5, 0x96, 0x97, 0xCC};
const std::uint8_t tpl_ixh_xh0[] = {0x05, 0x96, 0xDC, 0x96, 0x97, 0xDC};
const std::uint8_t tpl_iyh_yh0[] = {0x05, 0x96, 0xE4, 0x96, 0x97, 0xE0};
const std::uint8_t tpl_ixl_xh0[] = {0x05, 0x96, 0xDD, 0x96, 0x97, 0xDC};
const std::uint8_t tpl_iyl_yh0[] = {0x05, 0x96, 0xE5, 0x96, 0x97, 0xE0};
const std::uint8_t tpl_rx0_pixn1[] = {0x09, 0x96, 0x97, 0xC8, 0x95, 0xA3, 0x96, 0xD0, 0x97, 0xC1};
const std::uint8_t tpl_rx0_piyn1[] = {0x09, 0x96, 0x97, 0xC8, 0x95, 0xA3, 0x96, 0xD2, 0x97, 0xC1};
const std::uint8_t tpl_pixn1_rx0[] = {0x09, 0x95, 0xA3, 0x96, 0xD0, 0x97, 0xC1, 0x96, 0x97, 0xC8};
const std::uint8_t tpl_piyn1_rx0[] = {0x09, 0x95, 0xA3, 0x96, 0xD2, 0x97, 0xC1, 0x96, 0x97, 0xC8};
const std::uint8_t tpl_pbc_a[] = {0x05, 0x95, 0x96, 0xC8, 0x96, 0xC7};
const std::uint8_t tpl_a_pbc[] = {0x05, 0x96, 0xC7, 0x95, 0x96, 0xC8};
const std::uint8_t tpl_pde_a[] = {0x05, 0x95, 0x96, 0xCA, 0x96, 0xC7};
const std::uint8_t tpl_a_pde[] = {0x05, 0x96, 0xC7, 0x95, 0x96, 0xCA};
const std::uint8_t tpl_a_i[] = {0x04, 0x96, 0xC7, 0x96, 0xD8};
const std::uint8_t tpl_a_r[] = {0x04, 0x96, 0xC7, 0x96, 0xD9};
const std::uint8_t tpl_i_a[] = {0x04, 0x96, 0xD8, 0x96, 0xC7};
const std::uint8_t tpl_r_a[] = {0x04, 0x96, 0xD9, 0x96, 0xC7};
const std::uint8_t tpl_sp_hl[] = {0x04, 0x96, 0xCE, 0x96, 0xCC};
const std::uint8_t tpl_sp_ix[] = {0x04, 0x96, 0xCE, 0x96, 0xD0};
const std::uint8_t tpl_sp_iy[] = {0x04, 0x96, 0xCE, 0x96, 0xD2};
const std::uint8_t tpl_pn0_a[] = {0x05, 0x95, 0x97, 0xC0, 0x96, 0xC7};
const std::uint8_t tpl_pn0_ix[] = {0x05, 0x95, 0x97, 0xC0, 0x96, 0xD0};
const std::uint8_t tpl_pn0_iy[] = {0x05, 0x95, 0x97, 0xC0, 0x96, 0xD2};
const std::uint8_t tpl_ix_pn0[] = {0x05, 0x96, 0xD0, 0x95, 0x97, 0xC0};
const std::uint8_t tpl_iy_pn0[] = {0x05, 0x96, 0xD2, 0x95, 0x97, 0xC0};
const std::uint8_t tpl_pn1_ss0[] = {0x06, 0x95, 0x97, 0xC1, 0x96, 0x97, 0xD8};
const std::uint8_t tpl_ss0_pn1[] = {0x06, 0x96, 0x97, 0xD8, 0x95, 0x97, 0xC1};
const std::uint8_t tpl_pn0_hl[] = {0x05, 0x95, 0x97, 0xC0, 0x96, 0xCC};
const std::uint8_t tpl_hl_pn0[] = {0x05, 0x96, 0xCC, 0x95, 0x97, 0xC0};
const std::uint8_t tpl_r0_n1[] = {0x05, 0x96, 0x97, 0xC4, 0x97, 0xC1};
const std::uint8_t tpl_xh0_n1[] = {0x05, 0x96, 0x97, 0xDC, 0x97, 0xC1};
const std::uint8_t tpl_yh0_n1[] = {0x05, 0x96, 0x97, 0xE0, 0x97, 0xC1};
const std::uint8_t tpl_pixn0_n1[] = {0x08, 0x95, 0xA3, 0x96, 0xD0, 0x97, 0xC0, 0x97, 0xC1};
const std::uint8_t tpl_piyn0_n1[] = {0x08, 0x95, 0xA3, 0x96, 0xD2, 0x97, 0xC0, 0x97, 0xC1};
const std::uint8_t tpl_rr0_n1[] = {0x05, 0x96, 0x97, 0xD0, 0x97, 0xC1};
const std::uint8_t tpl_ix_n0[] = {0x04, 0x96, 0xD0, 0x97, 0xC0};
const std::uint8_t tpl_iy_n0[] = {0x04, 0x96, 0xD2, 0x97, 0xC0};
const std::uint8_t tpl_pc_rx0[] = {0x06, 0x95, 0x96, 0xC1, 0x96, 0x97, 0xC8};
const std::uint8_t tpl_pc_0[] = {0x04, 0x95, 0x96, 0xC1, 0xC0};
const std::uint8_t tpl_qq0[] = {0x03, 0x96, 0x97, 0xD4};
const std::uint8_t tpl_n1_rx2_pixn0[] = {0x0B, 0x97, 0xC1, 0x96, 0x97, 0xCA, 0x95, 0xA3, 0x96, 0xD0, 0x97, 0xC0};
const std::uint8_t tpl_n1_rx2_piyn0[] = {0x0B, 0x97, 0xC1, 0x96, 0x97, 0xCA, 0x95, 0xA3, 0x96, 0xD2, 0x97, 0xC0};
const std::uint8_t tpl_cc0[] = {0x03, 0x96, 0x97, 0xE4};
const std::uint8_t tpl_rx1_pixn0[] = {0x09, 0x96, 0x97, 0xC9, 0x95, 0xA3, 0x96, 0xD0, 0x97, 0xC0};
const std::uint8_t tpl_rx1_piyn0[] = {0x09, 0x96, 0x97, 0xC9, 0x95, 0xA3, 0x96, 0xD2, 0x97, 0xC0};

}  // namespace

const InstructionForm instruction_forms[INSTRUCTION_COUNT] = {
    {"xxx", tpl_none, 0},                             // 00 xxx
    {"adc", tpl_a_r0, 0},                             // 01 adc a, r:0
    {"adc", tpl_a_xh0, 0},                            // 02 adc a, xh:0
    {"adc", tpl_a_yh0, 0},                            // 03 adc a, yh:0
    {"adc", tpl_a_pixn0, 0},                          // 04 adc a, (ix+n:0)
    {"adc", tpl_a_piyn0, 0},                          // 05 adc a, (iy+n:0)
    {"adc", tpl_a_n0, 0},                             // 06 adc a, n:0
    {"adc", tpl_hl_rr0, 0},                           // 07 adc hl, rr:0
    {"add", tpl_a_r0, 0},                             // 08 add a, r:0
    {"add", tpl_a_xh0, 0},                            // 09 add a, xh:0
    {"add", tpl_a_yh0, 0},                            // 0A add a, yh:0
    {"add", tpl_a_pixn0, 0},                          // 0B add a, (ix+n:0)
    {"add", tpl_a_piyn0, 0},                          // 0C add a, (iy+n:0)
    {"add", tpl_a_n0, 0},                             // 0D add a, n:0
    {"add", tpl_hl_rr0, 0},                           // 0E add hl, rr:0
    {"add", tpl_ix_ss0, 0},                           // 0F add ix, ss:0
    {"add", tpl_iy_ss0, 0},                           // 10 add iy, ss:0
    {"add", tpl_ix_ix, 0},                            // 11 add ix, ix
    {"add", tpl_iy_iy, 0},                            // 12 add iy, iy
    {"and", tpl_r0, 0},                               // 13 and r:0
    {"and", tpl_xh0, 0},                              // 14 and xh:0
    {"and", tpl_yh0, 0},                              // 15 and yh:0
    {"and", tpl_pixn0, 0},                            // 16 and (ix+n:0)
    {"and", tpl_piyn0, 0},                            // 17 and (iy+n:0)
    {"and", tpl_n0, 0},                               // 18 and n:0
    {"bit", tpl_n0_r1, 0},                            // 19 bit n:0, r:1
    {"bit", tpl_n1_pixn0, 0},                         // 1A bit n:1, (ix+n:0)
    {"bit", tpl_n1_piyn0, INSTRUCTION_FLAG_BIT},      // 1B bit n:1, (iy+n:0)
    {"call", tpl_n0, 0},                              // 1C call n:0
    {"call", tpl_cc0_n1, 0},                          // 1D call cc:0, n:1
    {"ccf", tpl_none, 0},                             // 1E ccf
    {"cp", tpl_r0, 0},                                // 1F cp r:0
    {"cp", tpl_xh0, 0},                               // 20 cp xh:0
    {"cp", tpl_yh0, 0},                               // 21 cp yh:0
    {"cp", tpl_pixn0, 0},                             // 22 cp (ix+n:0)
    {"cp", tpl_piyn0, 0},                             // 23 cp (iy+n:0)
    {"cp", tpl_n0, 0},                                // 24 cp n:0
    {"cpd", tpl_none, 0},                             // 25 cpd
    {"cpdr", tpl_none, 0},                            // 26 cpdr
    {"cpi", tpl_none, 0},                             // 27 cpi
    {"cpir", tpl_none, 0},                            // 28 cpir
    {"cpl", tpl_none, 0},                             // 29 cpl
    {"daa", tpl_none, 0},                             // 2A daa
    {"dec", tpl_r0, 0},                               // 2B dec r:0
    {"dec", tpl_xh0, 0},                              // 2C dec xh:0
    {"dec", tpl_yh0, 0},                              // 2D dec yh:0
    {"dec", tpl_pixn0, 0},                            // 2E dec (ix+n:0)
    {"dec", tpl_piyn0, 0},                            // 2F dec (iy+n:0)
    {"dec", tpl_rr0, 0},                              // 30 dec rr:0
    {"dec", tpl_ix, 0},                               // 31 dec ix
    {"dec", tpl_iy, 0},                               // 32 dec iy
    {"di", tpl_none, 0},                              // 33 di
    {"djnz", tpl_n0, 0},                              // 34 djnz n:0
    {"ei", tpl_none, 0},                              // 35 ei
    {"ex", tpl_af_afalt, 0},                          // 36 ex af, af'
    {"ex", tpl_de_hl, 0},                             // 37 ex de, hl
    {"ex", tpl_psp_hl, 0},                            // 38 ex (sp), hl
    {"ex", tpl_psp_ix, 0},                            // 39 ex (sp), ix
    {"ex", tpl_psp_iy, 0},                            // 3A ex (sp), iy
    {"exx", tpl_none, 0},                             // 3B exx
    {"halt", tpl_none, 0},                            // 3C halt
    {"im", tpl_0, 0},                                 // 3D im 0
    {"im", tpl_1, 0},                                 // 3E im 1
    {"im", tpl_2, 0},                                 // 3F im 2
    {"in", tpl_rx0_pc, 0},                            // 40 in r*:0, (c)
    {"in", tpl_a_pn0, 0},                             // 41 in a, (n:0)
    {"in", tpl_pc, 0},                                // 42 in (c)
    {"inc", tpl_r0, 0},                               // 43 inc r:0
    {"inc", tpl_xh0, 0},                              // 44 inc xh:0
    {"inc", tpl_yh0, 0},                              // 45 inc yh:0
    {"inc", tpl_pixn0, 0},                            // 46 inc (ix+n:0)
    {"inc", tpl_piyn0, 0},                            // 47 inc (iy+n:0)
    {"inc", tpl_rr0, 0},                              // 48 inc rr:0
    {"inc", tpl_ix, 0},                               // 49 inc ix
    {"inc", tpl_iy, 0},                               // 4A inc iy
    {"ind", tpl_none, 0},                             // 4B ind
    {"indr", tpl_none, 0},                            // 4C indr
    {"ini", tpl_none, 0},                             // 4D ini
    {"inir", tpl_none, 0},                            // 4E inir
    {"jp", tpl_phl, INSTRUCTION_ENDS_FLOW},           // 4F jp (hl)
    {"jp", tpl_pix, INSTRUCTION_ENDS_FLOW},           // 50 jp (ix)
    {"jp", tpl_piy, INSTRUCTION_ENDS_FLOW},           // 51 jp (iy)
    {"jp", tpl_n0, INSTRUCTION_ENDS_FLOW},            // 52 jp n:0
    {"jp", tpl_cc0_n1, 0},                            // 53 jp cc:0, n:1
    {"jr", tpl_n0, INSTRUCTION_ENDS_FLOW},            // 54 jr n:0
    {"jr", tpl_jc0_n1, 0},                            // 55 jr jc:0, n:1
    {"ld", tpl_b_r0, 0},                              // 56 ld b, r:0
    {"ld", tpl_c_r0, 0},                              // 57 ld c, r:0
    {"ld", tpl_d_r0, 0},                              // 58 ld d, r:0
    {"ld", tpl_e_r0, 0},                              // 59 ld e, r:0
    {"ld", tpl_h_r0, 0},                              // 5A ld h, r:0
    {"ld", tpl_l_r0, 0},                              // 5B ld l, r:0
    {"ld", tpl_phl_rx0, 0},                           // 5C ld (hl), r*:0
    {"ld", tpl_a_r0, 0},                              // 5D ld a, r:0
    {"ld", tpl_rm0_ixh, 0},                           // 5E ld r-:0, ixh
    {"ld", tpl_rm0_iyh, 0},                           // 5F ld r-:0, iyh
    {"ld", tpl_rm0_ixl, 0},                           // 60 ld r-:0, ixl
    {"ld", tpl_rm0_iyl, 0},                           // 61 ld r-:0, iyl
    {"ld", tpl_ixh_rm0, 0},                           // 62 ld ixh, r-:0
    {"ld", tpl_iyh_rm0, 0},                           // 63 ld iyh, r-:0
    {"ld", tpl_ixl_rm0, 0},                           // 64 ld ixl, r-:0
    {"ld", tpl_iyl_rm0, 0},                           // 65 ld iyl, r-:0
    {"ld", tpl_ixh_xh0, 0},                           // 66 ld ixh, xh:0
    {"ld", tpl_iyh_yh0, 0},                           // 67 ld iyh, yh:0
    {"ld", tpl_ixl_xh0, 0},                           // 68 ld ixl, xh:0
    {"ld", tpl_iyl_yh0, 0},                           // 69 ld iyl, yh:0
    {"ld", tpl_rx0_pixn1, 0},                         // 6A ld r*:0, (ix+n:1)
    {"ld", tpl_rx0_piyn1, 0},                         // 6B ld r*:0, (iy+n:1)
    {"ld", tpl_pixn1_rx0, 0},                         // 6C ld (ix+n:1), r*:0
    {"ld", tpl_piyn1_rx0, 0},                         // 6D ld (iy+n:1), r*:0
    {"ld", tpl_pbc_a, 0},                             // 6E ld (bc), a
    {"ld", tpl_a_pbc, 0},                             // 6F ld a, (bc)
    {"ld", tpl_pde_a, 0},                             // 70 ld (de), a
    {"ld", tpl_a_pde, 0},                             // 71 ld a, (de)
    {"ld", tpl_a_i, 0},                               // 72 ld a, i
    {"ld", tpl_a_r, 0},                               // 73 ld a, r
    {"ld", tpl_i_a, 0},                               // 74 ld i, a
    {"ld", tpl_r_a, 0},                               // 75 ld r, a
    {"ld", tpl_sp_hl, 0},                             // 76 ld sp, hl
    {"ld", tpl_sp_ix, 0},                             // 77 ld sp, ix
    {"ld", tpl_sp_iy, 0},                             // 78 ld sp, iy
    {"ld", tpl_pn0_a, 0},                             // 79 ld (n:0), a
    {"ld", tpl_a_pn0, 0},                             // 7A ld a, (n:0)
    {"ld", tpl_pn0_ix, 0},                            // 7B ld (n:0), ix
    {"ld", tpl_pn0_iy, 0},                            // 7C ld (n:0), iy
    {"ld", tpl_ix_pn0, 0},                            // 7D ld ix, (n:0)
    {"ld", tpl_iy_pn0, 0},                            // 7E ld iy, (n:0)
    {"ld", tpl_pn1_ss0, 0},                           // 7F ld (n:1), ss:0
    {"ld", tpl_ss0_pn1, 0},                           // 80 ld ss:0, (n:1)
    {"ld", tpl_pn0_hl, 0},                            // 81 ld (n:0), hl
    {"ld", tpl_hl_pn0, 0},                            // 82 ld hl, (n:0)
    {"ld", tpl_r0_n1, 0},                             // 83 ld r:0, n:1
    {"ld", tpl_xh0_n1, 0},                            // 84 ld xh:0, n:1
    {"ld", tpl_yh0_n1, 0},                            // 85 ld yh:0, n:1
    {"ld", tpl_pixn0_n1, 0},                          // 86 ld (ix+n:0), n:1
    {"ld", tpl_piyn0_n1, 0},                          // 87 ld (iy+n:0), n:1
    {"ld", tpl_rr0_n1, 0},                            // 88 ld rr:0, n:1
    {"ld", tpl_ix_n0, 0},                             // 89 ld ix, n:0
    {"ld", tpl_iy_n0, 0},                             // 8A ld iy, n:0
    {"ldd", tpl_none, 0},                             // 8B ldd
    {"lddr", tpl_none, 0},                            // 8C lddr
    {"ldi", tpl_none, 0},                             // 8D ldi
    {"ldir", tpl_none, 0},                            // 8E ldir
    {"neg", tpl_none, 0},                             // 8F neg
    {"nop", tpl_none, 0},                             // 90 nop
    {"or", tpl_r0, 0},                                // 91 or r:0
    {"or", tpl_xh0, 0},                               // 92 or xh:0
    {"or", tpl_yh0, 0},                               // 93 or yh:0
    {"or", tpl_pixn0, 0},                             // 94 or (ix+n:0)
    {"or", tpl_piyn0, 0},                             // 95 or (iy+n:0)
    {"or", tpl_n0, 0},                                // 96 or n:0
    {"otdr", tpl_none, 0},                            // 97 otdr
    {"otir", tpl_none, 0},                            // 98 otir
    {"out", tpl_pc_rx0, 0},                           // 99 out (c), r*:0
    {"out", tpl_pc_0, 0},                             // 9A out (c), 0
    {"out", tpl_pn0_a, 0},                            // 9B out (n:0), a
    {"outd", tpl_none, 0},                            // 9C outd
    {"outi", tpl_none, 0},                            // 9D outi
    {"pop", tpl_qq0, 0},                              // 9E pop qq:0
    {"pop", tpl_ix, 0},                               // 9F pop ix
    {"pop", tpl_iy, 0},                               // A0 pop iy
    {"push", tpl_qq0, 0},                             // A1 push qq:0
    {"push", tpl_ix, 0},                              // A2 push ix
    {"push", tpl_iy, 0},                              // A3 push iy
    {"res", tpl_n0_r1, 0},                            // A4 res n:0, r:1
    {"res", tpl_n1_pixn0, 0},                         // A5 res n:1, (ix+n:0)
    {"res", tpl_n1_piyn0, INSTRUCTION_FLAG_BIT},      // A6 res n:1, (iy+n:0)
    {"res", tpl_n1_rx2_pixn0, 0},                     // A7 res n:1, r*:2, (ix+n:0)
    {"res", tpl_n1_rx2_piyn0, INSTRUCTION_FLAG_BIT},  // A8 res n:1, r*:2, (iy+n:0)
    {"ret", tpl_none, INSTRUCTION_ENDS_FLOW},         // A9 ret
    {"ret", tpl_cc0, 0},                              // AA ret cc:0
    {"reti", tpl_none, INSTRUCTION_ENDS_FLOW},        // AB reti
    {"retn", tpl_none, INSTRUCTION_ENDS_FLOW},        // AC retn
    {"rl", tpl_r0, 0},                                // AD rl r:0
    {"rl", tpl_pixn0, 0},                             // AE rl (ix+n:0)
    {"rl", tpl_piyn0, 0},                             // AF rl (iy+n:0)
    {"rl", tpl_rx1_pixn0, 0},                         // B0 rl r*:1, (ix+n:0)
    {"rl", tpl_rx1_piyn0, 0},                         // B1 rl r*:1, (iy+n:0)
    {"rla", tpl_none, 0},                             // B2 rla
    {"rlc", tpl_r0, 0},                               // B3 rlc r:0
    {"rlc", tpl_pixn0, 0},                            // B4 rlc (ix+n:0)
    {"rlc", tpl_piyn0, 0},                            // B5 rlc (iy+n:0)
    {"rlc", tpl_rx1_pixn0, 0},                        // B6 rlc r*:1, (ix+n:0)
    {"rlc", tpl_rx1_piyn0, 0},                        // B7 rlc r*:1, (iy+n:0)
    {"rlca", tpl_none, 0},                            // B8 rlca
    {"rld", tpl_none, 0},                             // B9 rld
    {"rr", tpl_r0, 0},                                // BA rr r:0
    {"rr", tpl_pixn0, 0},                             // BB rr (ix+n:0)
    {"rr", tpl_piyn0, 0},                             // BC rr (iy+n:0)
    {"rr", tpl_rx1_pixn0, 0},                         // BD rr r*:1, (ix+n:0)
    {"rr", tpl_rx1_piyn0, 0},                         // BE rr r*:1, (iy+n:0)
    {"rra", tpl_none, 0},                             // BF rra
    {"rrc", tpl_r0, 0},                               // C0 rrc r:0
    {"rrc", tpl_pixn0, 0},                            // C1 rrc (ix+n:0)
    {"rrc", tpl_piyn0, 0},                            // C2 rrc (iy+n:0)
    {"rrc", tpl_rx1_pixn0, 0},                        // C3 rrc r*:1, (ix+n:0)
    {"rrc", tpl_rx1_piyn0, 0},                        // C4 rrc r*:1, (iy+n:0)
    {"rrca", tpl_none, 0},                            // C5 rrca
    {"rrd", tpl_none, 0},                             // C6 rrd
    {"rst", tpl_n0, 0},                               // C7 rst n:0
    {"sbc", tpl_a_r0, 0},                             // C8 sbc a, r:0
    {"sbc", tpl_a_xh0, 0},                            // C9 sbc a, xh:0
    {"sbc", tpl_a_yh0, 0},                            // CA sbc a, yh:0
    {"sbc", tpl_a_pixn0, 0},                          // CB sbc a, (ix+n:0)
    {"sbc", tpl_a_piyn0, 0},                          // CC sbc a, (iy+n:0)
    {"sbc", tpl_a_n0, 0},                             // CD sbc a, n:0
    {"sbc", tpl_hl_rr0, 0},                           // CE sbc hl, rr:0
    {"scf", tpl_none, 0},                             // CF scf
    {"set", tpl_n0_r1, 0},                            // D0 set n:0, r:1
    {"set", tpl_n1_pixn0, 0},                         // D1 set n:1, (ix+n:0)
    {"set", tpl_n1_piyn0, INSTRUCTION_FLAG_BIT},      // D2 set n:1, (iy+n:0)
    {"set", tpl_n1_rx2_pixn0, 0},                     // D3 set n:1, r*:2, (ix+n:0)
    {"set", tpl_n1_rx2_piyn0, INSTRUCTION_FLAG_BIT},  // D4 set n:1, r*:2, (iy+n:0)
    {"sla", tpl_r0, 0},                               // D5 sla r:0
    {"sla", tpl_pixn0, 0},                            // D6 sla (ix+n:0)
    {"sla", tpl_piyn0, 0},                            // D7 sla (iy+n:0)
    {"sla", tpl_rx1_pixn0, 0},                        // D8 sla r*:1, (ix+n:0)
    {"sla", tpl_rx1_piyn0, 0},                        // D9 sla r*:1, (iy+n:0)
    {"slia", tpl_r0, 0},                              // DA slia r:0
    {"slia", tpl_pixn0, 0},                           // DB slia (ix+n:0)
    {"slia", tpl_piyn0, 0},                           // DC slia (iy+n:0)
    {"slia", tpl_rx1_pixn0, 0},                       // DD slia r*:1, (ix+n:0)
    {"slia", tpl_rx1_piyn0, 0},                       // DE slia r*:1, (iy+n:0)
    {"sra", tpl_r0, 0},                               // DF sra r:0
    {"sra", tpl_pixn0, 0},                            // E0 sra (ix+n:0)
    {"sra", tpl_piyn0, 0},                            // E1 sra (iy+n:0)
    {"sra", tpl_rx1_pixn0, 0},                        // E2 sra r*:1, (ix+n:0)
    {"sra", tpl_rx1_piyn0, 0},                        // E3 sra r*:1, (iy+n:0)
    {"srl", tpl_r0, 0},                               // E4 srl r:0
    {"srl", tpl_pixn0, 0},                            // E5 srl (ix+n:0)
    {"srl", tpl_piyn0, 0},                            // E6 srl (iy+n:0)
    {"srl", tpl_rx1_pixn0, 0},                        // E7 srl r*:1, (ix+n:0)
    {"srl", tpl_rx1_piyn0, 0},                        // E8 srl r*:1, (iy+n:0)
    {"sub", tpl_r0, 0},                               // E9 sub r:0
    {"sub", tpl_xh0, 0},                              // EA sub xh:0
    {"sub", tpl_yh0, 0},                              // EB sub yh:0
    {"sub", tpl_pixn0, 0},                            // EC sub (ix+n:0)
    {"sub", tpl_piyn0, 0},                            // ED sub (iy+n:0)
    {"sub", tpl_n0, 0},                               // EE sub n:0
    {"xor", tpl_r0, 0},                               // EF xor r:0
    {"xor", tpl_xh0, 0},                              // F0 xor xh:0
    {"xor", tpl_yh0, 0},                              // F1 xor yh:0
    {"xor", tpl_pixn0, 0},                            // F2 xor (ix+n:0)
    {"xor", tpl_piyn0, 0},                            // F3 xor (iy+n:0)
    {"xor", tpl_n0, 0},                               // F4 xor n:0
};

const std::uint8_t TEMPLATE_ONE_VALUE[3] = {0x02, 0x97, 0xC0};
const std::uint8_t TEMPLATE_CONDITION[4] = {0x03, 0x96, 0x97, 0xE4};
const std::uint8_t TEMPLATE_SHORT_COND_VALUE[6] = {0x05, 0x96, 0x97, 0xE8, 0x97, 0xC1};

const char* instruction_mnemonic(int opcode) {
  if (opcode < 0 || opcode >= INSTRUCTION_COUNT) return nullptr;
  return instruction_forms[opcode].mnemonic;
}

const std::uint8_t* instruction_template(int opcode) {
  if (opcode < 0 || opcode >= INSTRUCTION_COUNT) return nullptr;
  return instruction_forms[opcode].operand_template;
}

bool instruction_has(int opcode, InstructionProperty property) {
  if (opcode < 0 || opcode >= INSTRUCTION_COUNT) return false;
  return (instruction_forms[opcode].properties & property) != 0;
}
