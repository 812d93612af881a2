#!/usr/bin/env python3
"""The page's wait path: which functions of the WebAssembly program can be on the stack
when the program waits for the browser (Asyncify suspends it there and resumes it later).

Only those functions need Asyncify's code to save and restore themselves; every other
function must never be on the stack during a wait, or resuming corrupts the program.

  web_wait_path.py list  JS WASM SYMBOLS   the names of the functions on the wait path
  web_wait_path.py check JS WASM SYMBOLS   exit 1 when one of them is not instrumented

JS is the program's JavaScript (which says what each import is), SYMBOLS the map
"index:name" of its functions (emcc --emit-symbol-map). A function is on the wait path
when it calls a function on it or an import that waits, directly or through a pointer.
A pointer that is a constant is that function of the table; any other pointer may be
every function of the table of its signature whose slot the program holds as a value (the
engine checks the signature at the call). An exception-catching call (invoke_*) is a call
through its first argument.
"""
import fnmatch
import re
import sys

# The imports that suspend the program (the program's own, made with EM_ASYNC_JS, and
# emscripten's), by the names of their JavaScript functions without the leading '_'.
WAITING_IMPORTS = ['_asyncjs__*', 'emscripten_sleep', 'emscripten_wget*', 'emscripten_idb_*',
                   'emscripten_scan_registers', 'emscripten_lazy_load_code',
                   'emscripten_fiber_swap', '_wasi_fd_sync', 'fd_sync', '_emval_await',
                   '_dlopen_js', 'SDL_Delay']
VALUE_TYPES = {'i': 0x7F, 'j': 0x7E, 'f': 0x7D, 'd': 0x7C}


def import_functions(js):
    """The JavaScript function behind each import field, from the program's import object."""
    start = js.index('asmLibraryArg={')
    table = js[start:js.index('}', start)]
    return dict(re.findall(r'"([^"]+)":([\w$]+)', table))


def invoke_signature(js_name):
    """The signature of the function an exception-catching call invoke_<sig> calls."""
    sig = js_name[len('invoke_'):]
    results = b'' if sig[0] == 'v' else bytes([VALUE_TYPES[sig[0]]])
    return bytes(VALUE_TYPES[c] for c in sig[1:]), results


class Reader:
    def __init__(self, data, pos=0):
        self.data, self.pos = data, pos

    def byte(self):
        b = self.data[self.pos]
        self.pos += 1
        return b

    def leb(self, signed):
        result = shift = 0
        while True:
            b = self.byte()
            result |= (b & 0x7F) << shift
            shift += 7
            if b < 0x80:
                return result - (1 << shift) if signed and b & 0x40 else result

    def uleb(self):
        return self.leb(False)

    def sleb(self):
        return self.leb(True)

    def skip(self, n):
        self.pos += n

    def name(self):
        n = self.uleb()
        self.pos += n
        return self.data[self.pos - n:self.pos].decode('utf-8', 'replace')


# What each instruction takes from the operand stack and puts on it, where it is not a
# control instruction or a call: opcode ranges with (pops, pushes).
EFFECTS = [((0x01, 0x01), (0, 0)), ((0x1A, 0x1A), (1, 0)), ((0x1B, 0x1C), (3, 1)),
           ((0x20, 0x20), (0, 1)), ((0x21, 0x21), (1, 0)), ((0x22, 0x22), (1, 1)),
           ((0x23, 0x23), (0, 1)), ((0x24, 0x24), (1, 0)), ((0x25, 0x25), (1, 1)),
           ((0x26, 0x26), (2, 0)), ((0x28, 0x35), (1, 1)), ((0x36, 0x3E), (2, 0)),
           ((0x3F, 0x3F), (0, 1)), ((0x40, 0x40), (1, 1)), ((0x41, 0x44), (0, 1)),
           ((0x45, 0x45), (1, 1)), ((0x46, 0x4F), (2, 1)), ((0x50, 0x50), (1, 1)),
           ((0x51, 0x66), (2, 1)), ((0x67, 0x69), (1, 1)), ((0x6A, 0x78), (2, 1)),
           ((0x79, 0x7B), (1, 1)), ((0x7C, 0x8A), (2, 1)), ((0x8B, 0x91), (1, 1)),
           ((0x92, 0x98), (2, 1)), ((0x99, 0x9F), (1, 1)), ((0xA0, 0xA6), (2, 1)),
           ((0xA7, 0xC4), (1, 1)), ((0xD0, 0xD0), (0, 1)), ((0xD1, 0xD1), (1, 1)),
           ((0xD2, 0xD2), (0, 1))]
EFFECT = {op: e for (lo, hi), e in EFFECTS for op in range(lo, hi + 1)}
# The same for the instructions after 0xFC, by their second byte.
FC_EFFECT = {**{n: (1, 1) for n in range(8)}, 8: (3, 0), 9: (0, 0), 10: (3, 0), 11: (3, 0),
             12: (3, 0), 13: (0, 0), 14: (3, 0), 15: (2, 1), 16: (0, 1), 17: (3, 0)}
FC_IMMEDIATES = {8: 2, 9: 1, 10: 2, 11: 1, 12: 2, 13: 1, 14: 2, 15: 1, 16: 1, 17: 1}
ONE_INDEX = {0x0C, 0x0D, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0xD2}
MEMARG = set(range(0x28, 0x3F))
BYTE = {0x3F, 0x40, 0xD0}  # memory.size, memory.grow, ref.null
GLOBAL = {0x23, 0x24}


def instructions(r, end):
    """Yields (opcode, immediate) for each instruction of a function body: the index of a
    call, a call_indirect's type, a global's or local's index, an i32 constant, a block's
    type (None where there is no immediate that matters)."""
    while r.pos < end:
        op = r.byte()
        arg = None
        if op in (0x02, 0x03, 0x04):  # block, loop, if
            if r.data[r.pos] in (0x40, 0x7F, 0x7E, 0x7D, 0x7C, 0x7B, 0x70, 0x6F):
                arg = r.byte()
            else:
                arg = r.sleb()
        elif op == 0x10 or op in ONE_INDEX:
            arg = r.uleb()
        elif op == 0x11:
            arg = r.uleb()
            r.uleb()
        elif op == 0x0E:  # br_table
            for _ in range(r.uleb() + 1):
                r.uleb()
        elif op in MEMARG:
            r.uleb()
            r.uleb()
        elif op in BYTE:
            r.skip(1)
        elif op == 0x41:
            arg = r.sleb()
        elif op == 0x42:
            r.sleb()
        elif op == 0x43:
            r.skip(4)
        elif op == 0x44:
            r.skip(8)
        elif op == 0x1C:  # select with types
            r.skip(r.uleb())
        elif op == 0xFC:
            arg = r.uleb()
            for _ in range(FC_IMMEDIATES.get(arg, 0)):
                r.uleb()
        elif op == 0xFD:
            raise SystemExit('web_wait_path: SIMD instructions are not read')
        yield op, arg


class Module:
    def __init__(self, data):
        assert data[:4] == b'\0asm', 'not a WebAssembly module'
        self.types, self.func_types, self.imports = [], [], []
        self.table = {}  # slot -> function
        self.data_words = set()  # every aligned 32-bit word of the memory's initial data
        self.bodies = []  # (start, end) of each defined function's code
        r = Reader(data, 8)
        while r.pos < len(data):
            section, size = r.byte(), r.uleb()
            end = r.pos + size
            if section == 1:
                for _ in range(r.uleb()):
                    r.byte()
                    params = bytes(r.byte() for _ in range(r.uleb()))
                    results = bytes(r.byte() for _ in range(r.uleb()))
                    self.types.append((params, results))
            elif section == 2:
                for _ in range(r.uleb()):
                    module, field, kind = r.name(), r.name(), r.byte()
                    if kind == 0:
                        self.func_types.append(r.uleb())
                        self.imports.append(f'{module}.{field}')
                    elif kind == 1:
                        r.byte()
                        self.limits(r)
                    elif kind == 2:
                        self.limits(r)
                    else:
                        r.skip(2)
            elif section == 3:
                for _ in range(r.uleb()):
                    self.func_types.append(r.uleb())
            elif section == 9:
                self.elements(r)
            elif section == 11:
                self.words_in_data(r)
            elif section == 10:
                for _ in range(r.uleb()):
                    n = r.uleb()
                    self.bodies.append((r.pos, r.pos + n))
                    r.skip(n)
            r.pos = end
        self.data = data

    @staticmethod
    def limits(r):
        flags = r.byte()
        r.uleb()
        if flags & 1:
            r.uleb()

    def elements(self, r):
        for _ in range(r.uleb()):
            flags = r.uleb()
            if flags not in (0, 2):
                raise SystemExit(f'web_wait_path: element segment kind {flags} is not read')
            if flags == 2:
                r.uleb()
            if r.byte() != 0x41:
                raise SystemExit('web_wait_path: an element segment at a computed offset')
            slot = r.sleb()
            r.byte()  # end
            if flags == 2:
                r.byte()
            for _ in range(r.uleb()):
                self.table[slot] = r.uleb()
                slot += 1

    def words_in_data(self, r):
        for _ in range(r.uleb()):
            flags = r.uleb()
            at = 0
            if flags in (0, 2):
                if flags == 2:
                    r.uleb()
                if r.byte() != 0x41:
                    raise SystemExit('web_wait_path: a data segment at a computed offset')
                at = r.sleb()
                r.byte()  # end
            n = r.uleb()
            chunk = r.data[r.pos:r.pos + n]
            r.skip(n)
            first = (-at) % 4
            for i in range(first, n - 3, 4):
                self.data_words.add(int.from_bytes(chunk[i:i + 4], 'little'))

    def body(self, index):
        start, end = self.bodies[index - len(self.imports)]
        r = Reader(self.data, start)
        for _ in range(r.uleb()):
            r.uleb()
            r.byte()
        return instructions(r, end)


def read_symbols(path):
    names = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            index, _, name = line.rstrip('\n').partition(':')
            names[int(index)] = name
    return names


def calls(module, f, invokes):
    """The calls of function f and the i32 constants it uses otherwise. A call is
    (callee, None) when direct, (slot, type) when through a pointer, with slot None where
    the pointer is not a constant. The operand stack is followed for that: a value is
    known when it is an i32 constant, by the constant and the place it was made."""
    stack, frames = [], []  # frames: (stack height at entry, results)
    found, constants, pointers = [], {}, set()

    def pop(n):
        base = frames[-1][0] if frames else 0
        taken = [stack.pop() if len(stack) > base else None for _ in range(n)]
        return taken[::-1]

    def through(value, signature):
        if value is not None:
            pointers.add(value[1])
        found.append((value[0] if value else None, signature))

    def block_arity(arg):
        if arg == 0x40:
            return 0, 0
        if arg in (0x7F, 0x7E, 0x7D, 0x7C, 0x7B, 0x70, 0x6F):
            return 0, 1
        params, results = module.types[arg]
        return len(params), len(results)

    for place, (op, arg) in enumerate(module.body(f)):
        pops, pushes = EFFECT.get(op, (0, 0))
        if op in (0x02, 0x03, 0x04):
            if op == 0x04:
                pop(1)
            params, results = block_arity(arg)
            values = pop(params)
            frames.append((len(stack), results))
            stack.extend(values)
            continue
        if op == 0x05:  # else
            del stack[frames[-1][0]:]
            continue
        if op == 0x0B:  # end
            if not frames:
                break
            base, results = frames.pop()
            del stack[base:]
            pops, pushes = 0, results
        elif op in (0x00, 0x0C, 0x0E, 0x0F):  # unreachable, br, br_table, return
            del stack[frames[-1][0] if frames else 0:]
            continue
        elif op == 0x0D:  # br_if
            pops = 1
        elif op == 0x10:
            params, results = module.types[module.func_types[arg]]
            operands = pop(len(params))
            found.append((arg, None))
            if arg in invokes:  # an exception-catching call: its first argument is the pointer
                through(operands[0], invokes[arg])
            pops, pushes = 0, len(results)
        elif op == 0x11:
            params, results = module.types[arg]
            through(pop(len(params) + 1)[-1], module.types[arg])
            pops, pushes = 0, len(results)
        elif op == 0xFC:
            pops, pushes = FC_EFFECT[arg]
        elif op == 0x41:
            constants[place] = arg
            stack.append((arg, place))
            continue
        pop(pops)
        stack.extend([None] * pushes)
    return found, {v for place, v in constants.items() if place not in pointers}


def wait_path(module, js):
    """The functions that can be on the stack when the program waits: those that call,
    directly or through a pointer, one that waits or an import that waits. A pointer that
    is not a constant can be any function of the table of its signature whose slot the
    program holds as a value: in its data (tables of virtual functions) or as a constant
    that is not at once called."""
    behind = import_functions(js)
    imported = [behind.get(full.split('.', 1)[1], '') for full in module.imports]
    invokes = {i: invoke_signature(name) for i, name in enumerate(imported)
               if name.startswith('invoke_')}
    callers, held = {}, set(module.data_words)
    found = {}
    for f in range(len(module.imports), len(module.func_types)):
        found[f], constants = calls(module, f, invokes)
        held |= constants
    by_type = {}
    for slot, f in module.table.items():
        if slot in held:
            by_type.setdefault(module.types[module.func_types[f]], set()).add(f)
    for f, its_calls in found.items():
        for target, signature in its_calls:
            if signature is None:
                targets = [target]
            elif target is not None and target in module.table:
                targets = [module.table[target]]
            else:
                targets = by_type.get(signature, ())
            for callee in targets:
                callers.setdefault(callee, set()).add(f)
    waiting = {i for i, name in enumerate(imported)
               if any(fnmatch.fnmatchcase(name[1:], p) for p in WAITING_IMPORTS)}
    if not waiting or not any(imported):
        raise SystemExit('web_wait_path: no import that waits (is JS the program\'s?)')
    on_path, todo = set(waiting), list(waiting)
    while todo:
        for caller in callers.get(todo.pop(), ()):
            if caller not in on_path:
                on_path.add(caller)
                todo.append(caller)
    return sorted(f for f in on_path if f >= len(module.imports))


def instrumented(module, names):
    """The functions that save and restore themselves: those that look at Asyncify's state
    (the global that asyncify_start_rewind sets)."""
    start_rewind = next(i for i, n in names.items() if n == 'asyncify_start_rewind')
    state = next(arg for op, arg in module.body(start_rewind) if op == 0x24)
    runtime = {i for i, n in names.items() if n.startswith('asyncify_')}
    return {f for f in range(len(module.imports), len(module.func_types))
            if f not in runtime and any(op in GLOBAL and arg == state for op, arg in module.body(f))}


BRACKETS = '()<>[]{}'


def pattern(escaped):
    """A name as the optimizer's Asyncify lists take it: readable. It splits a list at the
    commas outside brackets, so the brackets of a name whose brackets do not pair
    (operator<) become wildcards; a pattern that also matches another function only
    instruments that one too."""
    name = re.sub(r'\\([0-9a-f]{2})', lambda m: chr(int(m.group(1), 16)), escaped)
    depth = 0
    for c in name:
        if c in BRACKETS:
            depth += 1 if BRACKETS.index(c) % 2 == 0 else -1
        if depth < 0:
            break
    return re.sub('[][(){}<>,*]+', '*', name) if depth != 0 else name


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ('list', 'check'):
        raise SystemExit(__doc__)
    with open(sys.argv[2], encoding='utf-8') as f:
        js = f.read()
    with open(sys.argv[3], 'rb') as f:
        module = Module(f.read())
    names = read_symbols(sys.argv[4])
    path = wait_path(module, js)
    if sys.argv[1] == 'list':
        print(','.join(sorted({pattern(names[f]) for f in path})))
        return
    missing = sorted(set(path) - instrumented(module, names))
    for f in missing:
        print(f'web_wait_path: {names.get(f, f)} can be on the stack in a wait but is not '
              'instrumented', file=sys.stderr)
    print(f'web_wait_path: {len(path)} functions on the wait path, '
          f'{len(missing)} of them not instrumented')
    sys.exit(1 if missing else 0)


if __name__ == '__main__':
    main()
