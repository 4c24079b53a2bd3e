// The two icons the page adds to Lucide's set, in the same form: a list of [element, attributes].
export const ownIcons = {
  Type: [["path", { d: "M5 6h14M12 6v13" }]],
  Qr: [["path", { d: "M4 4h6v6H4zM14 4h6v6h-6zM4 14h6v6H4zM14 14h2v2M20 14v6h-6v-2" }]],
};
