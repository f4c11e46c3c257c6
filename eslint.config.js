// ESLint over the project's JavaScript: scripts/check-js (run by scripts/test).
// Only rules that catch faults (an undefined or unused name, an unreachable or
// self-contradicting statement, a lost promise in a test); layout is Prettier's.
import js from "@eslint/js";
import globals from "globals";

export default [
  { ignores: ["build/**", "node_modules/**", "**/node_modules/**"] },
  {
    files: ["**/*.js", "**/*.mjs", "scripts/check-tidy"],
    languageOptions: {
      ecmaVersion: 2024,
      sourceType: "module",
      globals: { ...globals.node },
    },
    linterOptions: { reportUnusedDisableDirectives: "error" },
    rules: {
      ...js.configs.recommended.rules,
      // "_" names a value that is there for its position only
      "no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrors: "none", ignoreRestSiblings: true }],
      // an empty catch says "this may fail and that is fine"
      "no-empty": ["error", { allowEmptyCatch: true }],
      eqeqeq: ["error", "always", { null: "ignore" }],
      "no-shadow-restricted-names": "error",
      "no-self-compare": "error",
      "no-template-curly-in-string": "error",
      "no-unreachable-loop": "error",
      "no-constant-binary-expression": "error",
    },
  },
  {
    // the page runs in the browser
    files: ["ui/src/**/*.js"],
    languageOptions: { globals: { ...globals.browser } },
  },
  {
    // callbacks handed to Playwright run in the page
    files: ["tests/**/*.mjs", "bench/**/*.mjs", "tools/art/**", "tools/modelgen/**"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
