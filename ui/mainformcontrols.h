#pragma once

// The main window's controls, in creation order: the one place where the
// window's layout is declared. Positions and sizes are in pixels at 96 dpi
// within the parent's client area; Tab is the place in the parent's tab
// order (-1: not a tab stop). Every LabelN is the caption of EditN.
//
// Handler: Filter = the input fields' keystroke filter; Converter, Toroid,
// About = the click of that button; None = nothing.
//
// X(kind, name, parent, left, top, width, height, tab, text, alignment, handler)
#define VOLTRANE_MAIN_FORM_CONTROLS(X)                                                                                     \
    X(GroupBox, GrBoxConverterCalc, Window,           8,   8, 457, 425,  0, "Расчет преобразователя",                Left,   None)      \
    X(Label,    Label4,   GrBoxConverterCalc,        19,  33, 305,  18, -1, "Максимальное входное напряжение",         Left,   None)      \
    X(Label,    Label7,   GrBoxConverterCalc,        19,  64, 191,  18, -1, "Выходное напряжение",                     Left,   None)      \
    X(Label,    Label2,   GrBoxConverterCalc,        19,  96, 242,  18, -1, "Максимальный выходной ток",               Left,   None)      \
    X(Label,    Label8,   GrBoxConverterCalc,        19, 128, 247,  18, -1, "LIR (20-50 % от Iout_max) %",             Left,   None)      \
    X(Label,    Label9,   GrBoxConverterCalc,        19, 160, 209,  18, -1, "Частота преобразования",                  Left,   None)      \
    X(Label,    Label1,   GrBoxConverterCalc,        19, 192, 291,  18, -1, "Пульсации напряжения на выходе",          Left,   None)      \
    X(Label,    Label5,   GrBoxConverterCalc,        19, 261, 285,  18, -1, "Индуктивность дросселя - L, мкГн",        Left,   None)      \
    X(Label,    Label6,   GrBoxConverterCalc,        19, 293, 261,  18, -1, "Емкость конденсатора - C, мкФ",           Left,   None)      \
    X(Label,    Label10,  GrBoxConverterCalc,        19, 325, 331,  18, -1, "Пиковый ток через дроссель - Ipeak, А",   Left,   None)      \
    X(Label,    Label13,  GrBoxConverterCalc,        23, 357, 301,  18, -1, "Ток пульсаций дросселя - Iripple, A",     Left,   None)      \
    X(Label,    Label11,  GrBoxConverterCalc,        19, 389, 249,  18, -1, "Коэффициент заполнения - D",              Left,   None)      \
    X(Edit,     Edit4,    GrBoxConverterCalc,       374,  30,  70,  26,  0, "24",                                      Center, Filter)    \
    X(Edit,     Edit7,    GrBoxConverterCalc,       374,  61,  70,  26,  1, "12",                                      Center, Filter)    \
    X(Edit,     Edit2,    GrBoxConverterCalc,       374,  93,  70,  26,  2, "6",                                       Center, Filter)    \
    X(Edit,     Edit8,    GrBoxConverterCalc,       374, 125,  70,  26,  3, "30",                                      Center, Filter)    \
    X(Edit,     Edit9,    GrBoxConverterCalc,       374, 157,  70,  26,  4, "15",                                      Center, Filter)    \
    X(Edit,     Edit1,    GrBoxConverterCalc,       374, 189,  70,  26,  5, "200",                                     Center, Filter)    \
    X(Button,   BtnCalcConverter, GrBoxConverterCalc, 19, 221, 425, 31,  6, "Рассчитать",                              Center, Converter) \
    X(Edit,     Edit5,    GrBoxConverterCalc,       374, 258,  70,  26,  7, "",                                        Center, None)      \
    X(Edit,     Edit6,    GrBoxConverterCalc,       374, 290,  70,  26,  8, "",                                        Center, None)      \
    X(Edit,     Edit10,   GrBoxConverterCalc,       374, 322,  70,  26,  9, "",                                        Center, None)      \
    X(Edit,     Edit13,   GrBoxConverterCalc,       374, 354,  70,  26, 10, "",                                        Center, None)      \
    X(Edit,     Edit11,   GrBoxConverterCalc,       374, 386,  70,  26, 11, "",                                        Center, None)      \
    X(GroupBox, GrBoxInductorCalc, Window,          471,   8, 314, 361,  1, "Расчет индуктивности",                    Left,   None)      \
    X(Label,    Label3,   GrBoxInductorCalc,         10,  34,  56,  18, -1, "D1, мм",                                  Left,   None)      \
    X(Label,    Label12,  GrBoxInductorCalc,         10,  65,  56,  18, -1, "D2, мм",                                  Left,   None)      \
    X(Picture,  ImgInductor, GrBoxInductorCalc,     155,  29, 151, 154, -1, "",                                        Left,   None)      \
    X(Label,    Label14,  GrBoxInductorCalc,         10,  97,  44,  18, -1, "h, мм",                                   Left,   None)      \
    X(Label,    Label15,  GrBoxInductorCalc,         10, 161,  60,  18, -1, "L, мкГн",                                 Left,   None)      \
    X(Label,    Label16,  GrBoxInductorCalc,         10, 193,  30,  18, -1, "I, А",                                    Left,   None)      \
    X(Label,    Label17,  GrBoxInductorCalc,        106, 325,  43,  18, -1, "B, Тл",                                   Left,   None)      \
    X(Label,    Label18,  GrBoxInductorCalc,         10, 129,  10,  18, -1, "u",                                       Left,   None)      \
    X(Label,    Label19,  GrBoxInductorCalc,        106, 288,  12,  18, -1, "N",                                       Left,   None)      \
    X(Edit,     Edit3,    GrBoxInductorCalc,         86,  30,  60,  26,  0, "29,5",                                    Left,   Filter)    \
    X(Edit,     Edit12,   GrBoxInductorCalc,         86,  62,  60,  26,  1, "19",                                      Left,   Filter)    \
    X(Edit,     Edit14,   GrBoxInductorCalc,         86,  94,  60,  26,  2, "14,5",                                    Left,   Filter)    \
    X(Edit,     Edit15,   GrBoxInductorCalc,         86, 158,  60,  26,  3, "220",                                     Left,   Filter)    \
    X(Button,   BtnCalcToroid, GrBoxInductorCalc,   112, 235, 121,  31,  4, "Рассчитать",                              Center, Toroid)    \
    X(Edit,     Edit16,   GrBoxInductorCalc,         86, 190,  60,  26,  5, "8",                                       Left,   Filter)    \
    X(Edit,     Edit17,   GrBoxInductorCalc,        182, 322,  60,  26,  6, "",                                        Left,   None)      \
    X(Edit,     Edit18,   GrBoxInductorCalc,         86, 126,  60,  26,  7, "2200",                                    Left,   Filter)    \
    X(Edit,     Edit19,   GrBoxInductorCalc,        182, 285,  60,  26,  8, "",                                        Left,   None)      \
    X(Button,   BtnAbout, Window,                   634, 391, 145,  33,  2, "О программе",                             Center, About)
