// The studio module: board plan, tallies, budget and the colour tables' helpers.
export * from "./plan.js";
export * from "./colours.js";
