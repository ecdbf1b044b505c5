// Browser tests against the real zarn binary (see e2e/harnais.ts).
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    environment: 'node',
    include: ['e2e/**/*.test.ts'],
    // A guard against a hung flow, not a measure: long flows on a busy machine take minutes.
    testTimeout: 180_000,
    hookTimeout: 120_000,
    fileParallelism: false,
    // A write answered by the real server can take seconds on a busy machine.
    expect: { poll: { timeout: 15_000 } },
  },
});
