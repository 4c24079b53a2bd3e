// Building markup from values. Every value that may come from a user goes through esc.

const entities = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

/** Escapes text for use in markup, between tags or inside a quoted attribute. */
export function esc(text) {
  return String(text).replace(/[&<>"']/g, (c) => entities[c]);
}

/** The inline drawing of one icon: nodes is a list of [element, attributes]; "key" is dropped. */
export function svgOf(nodes) {
  const inner = nodes
    .map(([tag, attrs]) => {
      const list = Object.entries(attrs)
        .filter(([k]) => k !== "key")
        .map(([k, v]) => ` ${k}="${esc(v)}"`)
        .join("");
      return `<${tag}${list}/>`;
    })
    .join("");
  return (
    '<svg class="g" viewBox="0 0 24 24" width="20" height="20" fill="none" stroke="currentColor"' +
    ' stroke-width="1.85" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">' +
    inner +
    "</svg>"
  );
}

/** A labelled, required number field. */
export function fieldMarkup(id, title, value, min, max, step = 1) {
  return (
    `<label class="row"><span>${esc(title)}</span>` +
    `<input type="number" id="${esc(id)}" value="${esc(value)}" min="${esc(min)}" max="${esc(max)}"` +
    ` step="${esc(step)}" required></label>`
  );
}
