#!/usr/bin/python3
"""The window as assistive technology and the screen see it, through AT-SPI.

Run by atspi_test.sh inside a private X and D-Bus session, with the program
already started. Checks that every field is named by its label (μ, whose
caption is «u», by what it is), that the marks beside the results are
named and label their own field, that Ctrl+A in a field edits nothing,
that the two
Calculate buttons are told apart, that the design checks' warnings reach
the results' accessible descriptions (B's as the window opens; D's and L's
for an output above the input; none on a result typed over, which says it
was typed by hand), that the carry-over button fills the ring from the
converter and is disabled, saying why, while the converter's results do not
hold, that Ctrl+Shift+C puts the design on the clipboard as text (its first
line the program and its version, each input with its unit), that a long
result is laid out whole inside its field (the extents of its first and last
characters, as Qt reports what it draws), and that the About window's link
is a link with a press action and its text is named; that the ring picker
opens for the carried design with its list and curve told in words, and that
taking a ring from it fills the ring's size and permeability.
Prints one "N passed, N failed" line; exits 1 on any failure.
"""
import ctypes
import ctypes.util
import subprocess
import sys
import time

import pyatspi

passed = failed = 0


def check(condition, what):
    global passed, failed
    if condition:
        passed += 1
    else:
        failed += 1
        print("FAIL:", what)


def find_app(name, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    print("applications on the bus:", [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None])
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def by_role(node, role):
    return [n for n in descendants(node) if n.getRole() == role]


def wait_for(predicate, seconds=5):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return predicate()


class _XSelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xselection", _XSelectionEvent), ("pad", ctypes.c_long * 24)]


def clipboard_text(seconds=5):
    """The X clipboard's text as UTF-8, asked of its owner as any X client
    asks (no clipboard tool needed); None when nobody owns it."""
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 4 + [ctypes.c_uint,
                                                                                              ctypes.c_ulong,
                                                                                              ctypes.c_ulong]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XConvertSelection.argtypes = [ctypes.c_void_p] + [ctypes.c_ulong] * 5
    x.XCheckTypedWindowEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.POINTER(_XEvent)]
    x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                     ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        return None
    try:
        window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
        clipboard = x.XInternAtom(display, b"CLIPBOARD", 0)
        utf8 = x.XInternAtom(display, b"UTF8_STRING", 0)
        prop = x.XInternAtom(display, b"VOLTRANE_TEST_CLIPBOARD", 0)
        x.XConvertSelection(display, clipboard, utf8, prop, window, 0)
        x.XFlush(display)
        selection_notify = 31
        event = _XEvent()
        deadline = time.time() + seconds
        while not x.XCheckTypedWindowEvent(display, window, selection_notify, ctypes.byref(event)):
            if time.time() > deadline:
                return None
            time.sleep(0.05)
        if event.xselection.property == 0:
            return None
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        count, left, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        x.XGetWindowProperty(display, window, prop, 0, 1 << 20, 1, 0, ctypes.byref(kind), ctypes.byref(fmt),
                             ctypes.byref(count), ctypes.byref(left), ctypes.byref(data))
        if not data.value:
            return None
        text = ctypes.string_at(data.value, count.value).decode("utf-8")
        x.XFree(data)
        return text
    finally:
        x.XCloseDisplay(display)


def text_of(node):
    t = node.queryText()
    return t.getText(0, t.characterCount)


def main():
    app = find_app(sys.argv[1] if len(sys.argv) > 1 else "Voltrane")
    if app is None:
        print("FAIL: the program is not on the accessibility bus")
        print("0 passed, 1 failed")
        return 1
    frame = wait_for(lambda: next((w for w in app if w is not None and w.name == "Voltrane"), None))
    check(frame is not None, "a window named Voltrane")
    if frame is None:
        print(f"{passed} passed, {failed} failed")
        return 1

    labels = {n.name for n in by_role(frame, pyatspi.ROLE_LABEL)}
    fields = by_role(frame, pyatspi.ROLE_TEXT)
    check(len(fields) == 19, f"19 fields, found {len(fields)}")
    mu_name = "μ — относительная магнитная проницаемость"
    for field in fields:
        check((field.name in labels or field.name == mu_name) and field.name != "",
              f"field named by a label: {field.name!r}")
    check(sum(f.name == mu_name for f in fields) == 1, f"the μ field is named {mu_name!r}")
    check("u" in labels, "μ's caption stays «u»")

    buttons = [b for b in by_role(frame, pyatspi.ROLE_PUSH_BUTTON) if b.name == "Рассчитать"]
    check(len(buttons) == 2, "two Calculate buttons")
    descriptions = {b.description for b in buttons}
    check(len(descriptions) == 2 and "" not in descriptions, f"told apart: {descriptions}")

    def field(label):
        return next(f for f in fields if f.name == label)

    results = {
        "L": "Индуктивность дросселя - L, мкГн",
        "C": "Емкость конденсатора - C, мкФ",
        "Ipeak": "Пиковый ток через дроссель - Ipeak, А",
        "Iripple": "Ток пульсаций дросселя - Iripple, A",
        "D": "Коэффициент заполнения - D",
        "N": "N",
        "B": "B, Тл",
    }

    def warned():
        """The results whose description has a line beginning «Внимание: »."""
        return {short for short, label in results.items()
                if any(line.startswith("Внимание: ") for line in field(label).description.split("\n"))}

    def press(button_description_part):
        button = next(b for b in buttons if button_description_part in b.description)
        action = button.queryAction()
        action.doAction(next(i for i in range(action.nActions) if action.getName(i) in ("press", "Press", "click")))

    # The user's first keys after the start, on the real keyboard: «36» over
    # Vin, six Tabs to the converter's Calculate button, Enter; D is 12/36.
    vin = field("Максимальное входное напряжение")
    duty = field("Коэффициент заполнения - D")
    wait_for(lambda: text_of(duty) or None)
    subprocess.run(["xdotool", "key", "--delay", "50", "3", "6"] + ["Tab"] * 6 + ["Return"], check=True)
    shown = wait_for(lambda: text_of(duty) if text_of(duty) == "0,333" else None)
    check(shown == "0,333", f"typed 36, six Tabs, Enter: D is 0,333, got {text_of(duty)!r} with Vin {text_of(vin)!r}")
    vin.queryEditableText().setTextContents("24")

    # The design checks, as a screen reader reads them.
    got = wait_for(lambda: warned() if warned() == {"B"} else None)
    check(got == {"B"}, f"at start only B carries a warning, got {warned()}")
    b_lines = field(results["B"]).description.split("\n")
    check(any("0,3\u00a0Тл" in line and "933,8\u00a0мА" in line for line in b_lines if line.startswith("Внимание: ")),
          f"B's warning names the threshold and the current it is reached at: {b_lines}")
    vout = field("Выходное напряжение")
    vout.queryEditableText().setTextContents("30")
    press("преобразователь")
    every = {"B", "L", "C", "Ipeak", "Iripple", "D"}
    got = wait_for(lambda: warned() if warned() == every else None)
    check(got == every, f"Vout 30: every converter result carries a warning too, got {warned()}")
    # The mark is beside the field: a warned «-277,778» is drawn whole inside
    # its field, at the size the same text has in a field of the same width
    # without a mark (typed over C).
    inductance = field(results["L"])
    check(text_of(inductance) == "-277,778", f"Vout 30: L is -277,778, got {text_of(inductance)!r}")
    box = inductance.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    text = inductance.queryText()
    first = text.getCharacterExtents(0, pyatspi.DESKTOP_COORDS)
    last = text.getCharacterExtents(text.characterCount - 1, pyatspi.DESKTOP_COORDS)
    check(box.x <= first[0] and last[0] + last[2] <= box.x + box.width,
          f"warned L drawn whole: characters {first[0]}..{last[0] + last[2]} in field {box.x}..{box.x + box.width}")
    capacitance = field(results["C"])
    capacitance.queryComponent().grabFocus()
    subprocess.run(["xdotool", "key", "--delay", "50", "ctrl+a"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "50", "--", "-277,778"], check=True)
    typed = wait_for(lambda: text_of(capacitance) == "-277,778" or None)
    check(typed is True, f"C typed over with -277,778, got {text_of(capacitance)!r}")
    unwarned = capacitance.queryText()
    widths = [text.getCharacterExtents(i, pyatspi.DESKTOP_COORDS)[2] for i in range(text.characterCount)]
    unwarned_widths = [unwarned.getCharacterExtents(i, pyatspi.DESKTOP_COORDS)[2]
                       for i in range(unwarned.characterCount)]
    check(widths == unwarned_widths,
          f"warned L at the size of the same text unwarned: widths {widths} against {unwarned_widths}")
    # B typed over on the keyboard: the user's number, no computed result,
    # no warning.
    field(results["B"]).queryComponent().grabFocus()
    subprocess.run(["xdotool", "key", "--delay", "50", "1"], check=True)
    typed_note = "Введено вручную, не рассчитано"
    got = wait_for(lambda: field(results["B"]).description == typed_note or None)
    check(got is True, f"B typed over says it was typed by hand, got {field(results['B']).description!r}")
    check(warned() == every - {"B", "C"}, f"B (and C) typed over carry no warning, got {warned()}")
    press("кольцевой")
    got = wait_for(lambda: warned() if warned() == every - {"C"} else None)
    check(got == every - {"C"}, f"B calculated again carries its warning, got {warned()}")
    vout.queryEditableText().setTextContents("12")
    check(warned() == {"B"}, f"Vout edited: the converter's results are stale and silent, got {warned()}")

    # The carry-over button, named by its caption; disabled, its description
    # says why after what it does.
    carry = next((b for b in by_role(frame, pyatspi.ROLE_PUSH_BUTTON) if b.name == "В расчет кольца"), None)
    check(carry is not None, "a button named «В расчет кольца»")
    if carry is not None:
        def enabled():
            return carry.getState().contains(pyatspi.STATE_ENABLED)

        def carry_over():
            action = carry.queryAction()
            action.doAction(next(i for i in range(action.nActions) if action.getName(i) in ("press", "Press", "click")))

        ring = {"L": "L, мкГн", "I": "I, А"}
        check(not enabled(), "disabled while the converter's results are stale")
        check("не пересчитан" in carry.description, f"and says so: {carry.description!r}")
        press("преобразователь")
        check(wait_for(enabled) is True, "enabled once the converter is calculated")
        carry_over()
        got = wait_for(lambda: [text_of(field(l)) for l in (ring["L"], ring["I"], results["N"], results["B"])]
                       if text_of(field(results["N"])) == "8,898" else None)
        check(got == ["222,222", "6,900", "8,898", "2,228"], f"carried: L, I, N, B are {got}")

        # The marks beside the results: each a label of its own field, named
        # for its sign; N (notes, no warning) shows the notes mark, B its warning.
        def marks(name):
            return [m for m in by_role(frame, pyatspi.ROLE_LABEL) if m.name == name]

        def labelled(mark):
            for relation in mark.getRelationSet():
                if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR:
                    return [relation.getTarget(i) for i in range(relation.getNTargets())]
            return []

        def showing(node):
            return node.getState().contains(pyatspi.STATE_SHOWING)

        for name in ("Предупреждение", "Примечания"):
            found = marks(name)
            check(len(found) == 7, f"a mark named {name!r} beside each of the 7 results, found {len(found)}")
            check(all(len(labelled(m)) == 1 and labelled(m)[0].getRole() == pyatspi.ROLE_TEXT for m in found),
                  f"each {name!r} mark labels its field")
            shown_for = {labelled(m)[0].name for m in found if showing(m) and labelled(m)}
            want = {results["B"]} if name == "Предупреждение" else {results[k] for k in ("N", "L", "C", "Ipeak",
                                                                                            "Iripple", "D")}
            check(shown_for == want, f"{name!r} shown beside {sorted(shown_for)}, wanted {sorted(want)}")
        n_mark = next((m for m in marks("Примечания") if labelled(m) and labelled(m)[0].name == "N"), None)
        check(n_mark is not None and n_mark.description == field(results["N"]).description
              and n_mark.description != "", "N's notes mark is described by N's notes")

        # Ctrl+A, in a result and in an input, edits nothing.
        for label in (results["L"], "Максимальное входное напряжение"):
            field(label).queryComponent().grabFocus()
            time.sleep(0.2)
            subprocess.run(["xdotool", "key", "--delay", "50", "ctrl+a"], check=True)
        time.sleep(0.3)
        check(enabled(), "Ctrl+A in L and Vin: the carry-over still enabled")
        check(all("Введено вручную" not in field(l).description and "Не пересчитано" not in field(l).description
                  for l in results.values()), "Ctrl+A in L and Vin: nothing typed over or stale")
        vout.queryEditableText().setTextContents("30")
        press("преобразователь")
        check(wait_for(lambda: not enabled()) is True, "disabled after Vout 30 and «Рассчитать»")
        check(carry.description.count("\n") >= 2, f"the reason is told: {carry.description!r}")
        vout.queryEditableText().setTextContents("12")
        press("преобразователь")
        check(wait_for(enabled) is True, "enabled for Vout 12 again")
        field(results["L"]).queryComponent().grabFocus()
        subprocess.run(["xdotool", "key", "--delay", "50", "1"], check=True)
        check(wait_for(lambda: not enabled()) is True, "disabled once L is typed over")
        press("преобразователь")
        check(wait_for(enabled) is True, "enabled once L is calculated again")

    # The design on the clipboard, from the keyboard.
    field(results["C"]).queryComponent().grabFocus()
    subprocess.run(["xdotool", "key", "ctrl+shift+c"], check=True)
    design = wait_for(lambda: (lambda t: t if t and "Расчет преобразователя" in t else None)(clipboard_text()))
    check(design is not None and "\nИндуктивность дросселя - L, мкГн: 222,222\n" in design
          and "\n\nРасчет индуктивности\n" in design and "\nN: 8,898\n" in design,
          f"Ctrl+Shift+C puts the design on the clipboard: {design!r}")
    first = design.split("\n")[0] if design else ""
    check(first.startswith("Voltrane ") and first.split(" ")[1][:1].isdigit(),
          f"the design's first line names the program and its version: {first!r}")
    check(design is not None and "\nЧастота преобразования: 15 кГц\n" in design and "\nI, А: 6,900\n" in design,
          f"each input with its unit: {design!r}")

    # The ring picker for the carried design: its filter, the list's one row
    # read with its headers, the curve's text alternative, «Выбрать».
    def do_press(node):
        action = node.queryAction()
        action.doAction(next(i for i in range(action.nActions) if action.getName(i) in ("press", "Press", "click")))

    buttons_now = by_role(frame, pyatspi.ROLE_PUSH_BUTTON)
    do_press(next(b for b in buttons_now if b.name == "В расчет кольца"))
    wait_for(lambda: text_of(field("L, мкГн")) == "222,222" or None)
    pick = next((b for b in buttons_now if b.name == "Подбор…"), None)
    check(pick is not None and pick.description != "", "a button named «Подбор…», described")
    picker = None
    if pick is not None:
        do_press(pick)
        picker = wait_for(lambda: next((w for w in app if w is not None and w.name == "Подбор кольца"), None))
    check(picker is not None, "the picker opens")
    if picker is not None:
        picker_fields = by_role(picker, pyatspi.ROLE_TEXT)
        filter_field = next((f for f in picker_fields if f.name == "Фильтр"), None)
        check(filter_field is not None, "the picker's filter, named")
        tables = [n for n in descendants(picker) if n.getRole() in (pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE,
                                                                    pyatspi.ROLE_TREE)]
        check(len(tables) == 1 and tables[0].name == "Кольца", f"one list named «Кольца»: {[t.name for t in tables]}")
        # The rings are judged just after the picker's first paint: their
        # curve is told a moment after the window appears.
        wait_for(lambda: any("витков" in c.description for c in by_role(picker, pyatspi.ROLE_CHART)) or None)
        charts = by_role(picker, pyatspi.ROLE_CHART)
        check(len(charts) == 1 and "витков" in charts[0].description,
              f"the curve is a chart told in words: {[c.description for c in charts]}")
        if filter_field is not None and tables:
            filter_field.queryEditableText().setTextContents("0077083A7")
            table = tables[0].queryTable()
            one = wait_for(lambda: table.nRows == 1 or None)
            check(one is True, f"the filter leaves one row, got {table.nRows}")
            if one:
                first = table.getAccessibleAt(0, 0)
                check("Обозначение: 0077083A7" in first.name and "Материал: Kool M" in first.name,
                      f"the row read with its headers: {first.name!r}")
            take = next((b for b in by_role(picker, pyatspi.ROLE_PUSH_BUTTON) if b.name == "Выбрать"), None)
            check(take is not None, "«Выбрать»")
            if take is not None:
                do_press(take)
                closed = wait_for(lambda: all(w is None or w.name != "Подбор кольца" for w in app) or None)
                check(closed is True, "«Выбрать» closes the picker")
                got = wait_for(lambda: (lambda t: t if t == ["39,88", "24,13", "14,48", "60"] else None)(
                    [text_of(field(l)) for l in ("D1, мм", "D2, мм", "h, мм", mu_name)]))
                check(got is not None, "the ring taken: D1, D2, h, μ are "
                      f"{[text_of(field(l)) for l in ('D1, мм', 'D2, мм', 'h, мм', mu_name)]}")
        else:
            subprocess.run(["xdotool", "key", "Escape"], check=True)

    # A design whose inductance does not fit the field at the design font.

    field("LIR (20-50 % от Iout_max) %").queryEditableText().setTextContents("2,5")
    field("Частота преобразования").queryEditableText().setTextContents("7,5")
    press("преобразователь")
    inductance = field("Индуктивность дросселя - L, мкГн")
    shown = wait_for(lambda: text_of(inductance) if text_of(inductance) == "5333,333" else None)
    check(shown == "5333,333", f"L is 5333,333, got {text_of(inductance)!r}")
    box = inductance.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    text = inductance.queryText()
    first = text.getCharacterExtents(0, pyatspi.DESKTOP_COORDS)
    last = text.getCharacterExtents(text.characterCount - 1, pyatspi.DESKTOP_COORDS)
    check(first[2] > 0 and last[2] > 0, "the characters have extents")
    check(box.x <= first[0] and last[0] + last[2] <= box.x + box.width,
          f"drawn whole: characters {first[0]}..{last[0] + last[2]} in field {box.x}..{box.x + box.width}")

    about = next(b for b in by_role(frame, pyatspi.ROLE_PUSH_BUTTON) if b.name == "О программе")
    about_action = about.queryAction()
    about_action.doAction(0)
    dialog = wait_for(lambda: next((w for w in app if w is not None and w.name == "О программе"), None))
    check(dialog is not None, "the About window opens")
    if dialog is not None:
        links = by_role(dialog, pyatspi.ROLE_LINK)
        check(len(links) == 1, "the About window has one link")
        if links:
            link_actions = links[0].queryAction()
            names = [link_actions.getName(i) for i in range(link_actions.nActions)]
            check(any(n.lower() == "press" for n in names), f"the link can be pressed: {names}")
            check(links[0].name.startswith("Сайт разработчика"), f"the link's name: {links[0].name!r}")
        texts = by_role(dialog, pyatspi.ROLE_TEXT)
        check(len(texts) == 1 and texts[0].name == "Сведения о программе",
              f"the About window's text is named: {[t.name for t in texts]}")

    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
