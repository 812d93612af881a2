#!/usr/bin/env python3
"""tools/web_wait_path.py on a small program: which functions it puts on the wait path
(direct calls, an exception-catching call through a constant slot, a call through a
pointer that may reach only the slots the program holds), and the check that refuses a
program where one of them is not instrumented. Exit 77 (skipped) without wasm-as."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, '..', '..', 'tools', 'web_wait_path.py')
sys.path.insert(0, os.path.dirname(TOOL))
import web_wait_path  # noqa: E402

# {name} marks where an instrumented function looks at Asyncify's state.
PROGRAM = r'''
(module
  (type $v (func))
  (type $i_v (func (param i32)))
  (type $ii_v (func (param i32 i32)))
  (import "a" "w" (func $wait))
  (import "a" "i" (func $invoke_vi (param i32 i32)))
  (import "a" "s" (func $say))
  (global $state (mut i32) (i32.const 0))
  (memory 1)
  (table 5 funcref)
  (elem (i32.const 1) $by_slot $held $quiet $never_held)
  (data (i32.const 16) "\03\00\00\00")
  (func $asyncify_start_rewind (global.set $state (i32.const 2)))
  (func $waits {waits} (call $wait))
  (func $waits_too {waits_too} (call $wait))
  (func $by_slot (param i32) {by_slot} (call $waits_too))
  (func $catches {catches} (call $invoke_vi (i32.const 1) (i32.const 7)))
  (func $catches_quiet (call $invoke_vi (i32.const 3) (i32.const 7)))
  (func $held (param i32) {held} (call $wait))
  (func $takes_address (drop (i32.const 2)))
  (func $through_pointer (param i32) {through_pointer}
    (call_indirect (type $i_v) (i32.const 0) (local.get 0)))
  (func $quiet (param i32) (call $say))
  (func $never_held (param i32 i32) {never_held} (call $wait))
  (func $through_other (param i32)
    (call_indirect (type $ii_v) (i32.const 0) (i32.const 0) (local.get 0)))
  (func $unrelated (call $say))
)
'''
JS = 'var asmLibraryArg={"w":__asyncjs__web_suspend,"i":invoke_vi,"s":_web_write};'
NAMES = ['wait', 'invoke_vi', 'web_write', 'asyncify_start_rewind', 'waits', 'waits_too',
         'by_slot', 'catches', 'catches_quiet', 'held', 'takes_address', 'through_pointer',
         'quiet', 'never_held', 'through_other', 'unrelated']
# catches_quiet not, its constant slot being quiet's; through_pointer by held's slot (a
# constant in the code), not by quiet's (held in the data, but quiet does not wait) nor
# by_slot's (only ever called at once); through_other not at all (never_held waits, but
# the program never holds its slot).
ON_PATH = ['waits', 'waits_too', 'by_slot', 'catches', 'held', 'through_pointer', 'never_held']


class WaitPath(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        self.js = self.write('page.js', JS)
        self.symbols = self.write('page.symbols',
                                  ''.join(f'{i}:{n}\n' for i, n in enumerate(NAMES)))

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        return path

    def program(self, instrumented):
        looks = '(if (global.get $state) (then (nop)))'
        wat = self.write('page.wat', PROGRAM.format(
            **{n: looks if n in instrumented else '' for n in ON_PATH}))
        wasm = os.path.join(self.dir, 'page.wasm')
        subprocess.run(['wasm-as', wat, '-o', wasm], check=True)
        return wasm

    def run_tool(self, mode, wasm):
        return subprocess.run([sys.executable, TOOL, mode, self.js, wasm, self.symbols],
                              capture_output=True, text=True)

    def test_lists_the_functions_that_can_be_on_the_stack_in_a_wait(self):
        listed = self.run_tool('list', self.program(ON_PATH))
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(sorted(listed.stdout.strip().split(',')), sorted(ON_PATH))

    def test_check_refuses_each_function_of_the_path_left_uninstrumented(self):
        cases = [(ON_PATH, [])] + [([n for n in ON_PATH if n != left], [left]) for left in ON_PATH]
        for instrumented, missing in cases:
            with self.subTest(missing=missing):
                checked = self.run_tool('check', self.program(instrumented))
                self.assertEqual(checked.returncode, 1 if missing else 0, checked.stdout)
                refused = [line.split()[1] for line in checked.stderr.splitlines()]
                self.assertEqual(refused, missing)

    def test_a_program_whose_imports_are_unknown_is_refused(self):
        self.js = self.write('other.js', 'var asmLibraryArg={"s":_web_write};')
        checked = self.run_tool('check', self.program(ON_PATH))
        self.assertNotEqual(checked.returncode, 0)
        self.assertIn('no import that waits', checked.stderr)


class Patterns(unittest.TestCase):
    def test_names_as_the_optimizer_reads_its_list(self):
        cases = [
            ('ns::f\\28int\\2c\\20int\\29', 'ns::f(int, int)'),
            ('f\\28char\\20const*\\2c\\20...\\29', 'f(char const*, ...)'),
            ('std::operator<\\28a\\2c\\20b\\29', 'std::operator*a* b*'),
            ('std::operator>>\\28a&\\29', 'std::operator*a&*'),
        ]
        for escaped, wanted in cases:
            with self.subTest(escaped):
                self.assertEqual(web_wait_path.pattern(escaped), wanted)


if __name__ == '__main__':
    if shutil.which('wasm-as') is None:
        print('skipped: wasm-as (binaryen) is not installed')
        sys.exit(77)
    unittest.main()
