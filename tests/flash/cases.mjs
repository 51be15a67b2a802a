// The case runner the browser suites share. check(name, fn) runs one case when its name contains
// `only` (all when it is empty): fn returns a list of problems (or throws); the case prints
// "ok   name (N ms)" or "FAIL name" with the problems, and counts in `results`.
// expectEqual(problems, what, actual, expected) adds a problem when the two differ (Buffers are
// compared and shown as Latin-1 text).

export const show = (value) => JSON.stringify(value);

export function makeCases(only) {
  const results = [];
  async function check(name, fn) {
    if (only && !name.includes(only)) return;
    const started = Date.now();
    try {
      const problems = (await fn()) ?? [];
      if (problems.length) throw new Error(problems.slice(0, 20).join("\n"));
      results.push(true);
      console.log(`ok   ${name} (${Date.now() - started} ms)`);
    } catch (e) {
      results.push(false);
      console.log(`FAIL ${name}\n     ${String(e.stack ?? e.message).replace(/\n/g, "\n     ")}`);
    }
  }
  return { results, check };
}

export function expectEqual(problems, what, actual, expected) {
  const a = Buffer.isBuffer(actual) ? actual.toString("latin1") : actual;
  const e = Buffer.isBuffer(expected) ? expected.toString("latin1") : expected;
  if (a !== e) problems.push(`${what}: saw ${show(a)}, expected ${show(e)}`);
}
