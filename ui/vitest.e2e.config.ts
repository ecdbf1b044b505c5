// Browser tests against the real zarn binary (see e2e/harnais.ts).
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    environment: 'node',
    include: ['e2e/**/*.test.ts'],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
    // A write answered by the real server can take seconds on a busy machine.
    expect: { poll: { timeout: 15_000 } },
  },
});
