// Measurements against the real zarn binary (see bench/): figures printed, no timing asserted.
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: { environment: 'node', include: ['bench/**/*.mesure.ts'], testTimeout: 300_000, hookTimeout: 60_000, fileParallelism: false },
});
