#!/usr/bin/env python3
"""tools/run.sh, the README's command that builds and starts the program, run with a cmake that
only writes down what it is asked: it builds the program the fast way (unity batches, precompiled
headers, optimised, no debug information) and only the program, then starts it."""
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))


class RunScript(unittest.TestCase):
    def test_builds_the_program_fast_and_starts_it(self):
        with tempfile.TemporaryDirectory() as tmp:
            bindir = os.path.join(tmp, 'bin')
            os.makedirs(bindir)
            calls = os.path.join(tmp, 'cmake-calls')
            with open(os.path.join(bindir, 'cmake'), 'w') as f:
                f.write('#!/bin/sh\nprintf "%s\\n" "$*" >> ' + shlex.quote(calls) + '\n')
            build = os.path.join(tmp, 'build')
            os.makedirs(os.path.join(build, 'src'))
            program = os.path.join(build, 'src', 'morvane')
            with open(program, 'w') as f:
                f.write('#!/bin/sh\necho "started with $*"\n')
            for p in (os.path.join(bindir, 'cmake'), program):
                os.chmod(p, 0o755)
            env = dict(os.environ, PATH=bindir + os.pathsep + os.environ['PATH'],
                       MORVANE_BUILD_DIR=os.path.relpath(build, TOP))
            # dpkg-query finds the packages installed (the test command installed them first).
            run = subprocess.run(['bash', os.path.join(TOP, 'tools', 'run.sh'), 'a.mkv'], env=env,
                                 capture_output=True, text=True, timeout=120)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn('started with a.mkv', run.stdout)
            with open(calls) as f:
                configure, build_call = [shlex.split(line) for line in f.read().splitlines()]
        for option in ('-DCMAKE_UNITY_BUILD=ON', '-DMORVANE_PCH=ON', '-DCMAKE_BUILD_TYPE=Release',
                       '-DMORVANE_TESTS=OFF', '-DMORVANE_BENCH=OFF'):
            self.assertIn(option, configure)
        flags = [a for a in configure if a.startswith('-DCMAKE_CXX_FLAGS_RELEASE=')]
        self.assertEqual(len(flags), 1, configure)
        words = flags[0].split('=', 1)[1].split()
        self.assertIn('-O2', words)
        self.assertFalse([w for w in words if w.startswith('-g')], words)
        self.assertEqual(build_call[:2], ['--build', os.path.relpath(build, TOP)])
        self.assertEqual(build_call[-2:], ['--target', 'morvane'])


if __name__ == '__main__':
    sys.exit(unittest.main())
